-- wrk: POST /v1/ip with batches of random addresses (1,000 by default),
-- from a pool of bodies made once per thread. Arguments: the batch size, a
-- seed. Addresses answered per second are the requests per second times the
-- batch size.
local result = require("wrk_result")
local pool = {}
local next_request = 0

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

function request()
  next_request = next_request % #pool + 1
  return pool[next_request]
end

function done(summary, latency)
  result.write(summary, latency)
end
