-- wrk: the load of the reload run, checking every answer. GET /v1/ip for
-- addresses that a record holds, and every BATCH_EVERY-th request the same
-- POST /v1/ip batch. Arguments: the folder of reload_fixture.py's files and
-- BATCH_EVERY.
--
-- The two releases differ only in the "@RELEASE" that ends every Org. So
-- every answer must be a 200 (failed counts the others, status_NNN each
-- status), and a single answer from either release; a batch must come from
-- one release, and with the release taken out be the very answer checked
-- before the run (batch-answer.txt). batches counts the batches answered.
local result = require("wrk_result")
local pool = {}
local batch_request, expected_batch
local batch_every = 10
local sent = 0
counts = {failed = 0, mixed_batches = 0, wrong_batches = 0, batches = 0,
          from_r1 = 0, from_r2 = 0, unknown_release = 0}

local function read(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

function init(args)
  local folder = args[1]
  batch_every = tonumber(args[2]) or batch_every
  for address in read(folder .. "/pool.txt"):gmatch("[^\n]+") do
    pool[#pool + 1] = wrk.format("GET", "/v1/ip/" .. address)
  end
  batch_request = wrk.format("POST", "/v1/ip", {["Content-Type"] = "application/json"},
                             read(folder .. "/batch.json"))
  expected_batch = read(folder .. "/batch-answer.txt")
end

function request()
  sent = sent + 1
  if sent % batch_every == 0 then return batch_request end
  return pool[sent % #pool + 1]
end

local function count(name) counts[name] = counts[name] + 1 end

function response(status, headers, body)
  if status ~= 200 then
    count("failed")
    local name = "status_" .. status
    counts[name] = (counts[name] or 0) + 1
    return
  end
  local _, r1 = body:gsub('@r1"', "")
  local _, r2 = body:gsub('@r2"', "")
  if body:sub(1, 1) == "[" then
    count("batches")
    if r1 > 0 and r2 > 0 then count("mixed_batches") end
    if body:gsub('@r[12]"', '@r"') ~= expected_batch then count("wrong_batches") end
  end
  if r1 > 0 and r2 == 0 then count("from_r1")
  elseif r2 > 0 and r1 == 0 then count("from_r2")
  elseif r1 == 0 and r2 == 0 then count("unknown_release") end
end

local threads = {}
function setup(thread) threads[#threads + 1] = thread end

function done(summary, latency)
  local total = {}
  for _, thread in ipairs(threads) do
    for name, n in pairs(thread:get("counts")) do total[name] = (total[name] or 0) + n end
  end
  result.write(summary, latency, total)
end
