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
local batch_request, batch_r1, batch_r2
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
  local expected = read(folder .. "/batch-answer.txt")
  batch_r1 = expected:gsub('@r"', '@r1"')
  batch_r2 = expected:gsub('@r"', '@r2"')
end

function request()
  sent = sent + 1
  if sent % batch_every == 0 then return batch_request end
  return pool[sent % #pool + 1]
end

local function count(name) counts[name] = counts[name] + 1 end

-- Plain searches and whole-string comparisons: the load generator must not
-- be what limits the load.
function response(status, headers, body)
  if status ~= 200 then
    count("failed")
    local name = "status_" .. status
    counts[name] = (counts[name] or 0) + 1
    return
  end
  local r1 = body:find('@r1"', 1, true)
  local r2 = body:find('@r2"', 1, true)
  if body:byte(1) == 91 then  -- '[': a batch
    count("batches")
    if r1 and r2 then count("mixed_batches")
    elseif body ~= batch_r1 and body ~= batch_r2 then count("wrong_batches") end
  end
  if r1 and not r2 then count("from_r1")
  elseif r2 and not r1 then count("from_r2")
  elseif not (r1 or r2) then count("unknown_release") end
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
