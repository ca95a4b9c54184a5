-- Arrays: fill and index a 256-element array.
local function Run(rounds)
    local a = {}
    for i = 0, 255 do a[i] = 0 end
    local sum = 0
    for r = 0, rounds - 1 do
        for i = 0, 255 do
            a[i] = (a[i] + i * r) & 0xFFFF
        end
        for i = 0, 255, 3 do
            sum = (sum + a[i] + a[255 - i]) & 0xFFFFFF
        end
    end
    return sum
end
print(Run(80000))
