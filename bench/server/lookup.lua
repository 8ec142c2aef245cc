-- wrk: GET /v1/ip/ADDRESS with uniformly random addresses, from a pool made
-- once per thread so that the load generator spends its time on the
-- connections. Argument: a seed.
local result = require("wrk_result")
local pool = {}

function init(args)
  math.randomseed(20261213 + (tonumber(args[1]) or 0))
  for i = 1, 65536 do pool[i] = wrk.format("GET", "/v1/ip/" .. result.random_address()) end
end

request = result.in_turns(pool)
function done(summary, latency)
  result.write(summary, latency)
end
