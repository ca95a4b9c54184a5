-- Maps: put and get values under 256 string keys.
local function Run(rounds)
    local keys = {}
    for i = 0, 255 do keys[i] = "k" .. i end
    local map = {}
    for i = 0, 255 do map[keys[i]] = i end
    local sum = 0
    for r = 0, rounds - 1 do
        for i = 0, 255 do
            local key = keys[(i * 7 + r) & 255]
            map[key] = (map[key] + r) & 0xFFFF
            sum = (sum + map[keys[i]]) & 0xFFFFFF
        end
    end
    return sum
end
print(Run(24000))
