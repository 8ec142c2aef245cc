-- The summary line that every wrk script of the server benchmarks prints,
-- read by common.sh: requests, the run's length, latency percentiles in
-- microseconds, wrk's error counts (non2xx3xx counts 404 answers too), and
-- the script's own counts given as a table of name = number.
local M = {}

function M.write(summary, latency, counts)
  local e = summary.errors
  local line = string.format("wrk-result requests=%d duration_us=%d p50_us=%d p99_us=%d "
                             .. "non2xx3xx=%d connect_errors=%d read_errors=%d write_errors=%d timeouts=%d",
                             summary.requests, summary.duration, latency:percentile(50), latency:percentile(99),
                             e.status, e.connect, e.read, e.write, e.timeout)
  local names = {}
  for name in pairs(counts or {}) do names[#names + 1] = name end
  table.sort(names)
  for _, name in ipairs(names) do line = line .. string.format(" %s=%d", name, counts[name]) end
  io.write(line .. "\n")
end

-- A random dotted address.
function M.random_address()
  return string.format("%d.%d.%d.%d", math.random(0, 255), math.random(0, 255), math.random(0, 255),
                       math.random(0, 255))
end

-- wrk's request function for a pool of requests made in init: each in turn.
function M.in_turns(pool)
  local next_request = 0
  return function()
    next_request = next_request % #pool + 1
    return pool[next_request]
  end
end

return M
