-- Integer loops: nested counting loops with arithmetic and bit operations.
local function Run(n)
    local sum = 0
    for i = 0, n - 1 do
        for j = 0, 99 do
            sum = (sum + i * j + (i ~ j)) & 0xFFFFFF
        end
    end
    return sum
end
print(Run(600000))
