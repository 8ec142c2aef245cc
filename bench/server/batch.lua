-- wrk: POST /v1/ip with batches of random addresses (1,000 by default),
-- from a pool of bodies made once per thread. Arguments: the batch size, a
-- seed. Addresses answered per second are the requests per second times the
-- batch size.
local result = require("wrk_result")
local pool = {}

function init(args)
  local size = tonumber(args[1]) or 1000
  math.randomseed(20261213 + (tonumber(args[2]) or 0))
  local headers = {["Content-Type"] = "application/json"}
  for i = 1, 64 do
    local addresses = {}
    for k = 1, size do addresses[k] = '"' .. result.random_address() .. '"' end
    pool[i] = wrk.format("POST", "/v1/ip", headers, "[" .. table.concat(addresses, ",") .. "]")
  end
end

request = result.in_turns(pool)
function done(summary, latency)
  result.write(summary, latency)
end
