-- Integer division and remainder in loops: a running hash kept in range
-- with `%`, the digits of each value taken apart with `//` and `%`, and a
-- greatest common divisor by repeated remainders.
local function Run(n)
    local s = 0
    local digits = 0
    local divisors = 0
    for i = 1, n do
        s = (s + i * 7) % 1000003
        local v = s
        while v > 0 do
            digits = digits + v % 10
            v = v // 10
        end
        local a = i
        local b = s % 360 + 1
        while b ~= 0 do
            local t = a % b
            a = b
            b = t
        end
        divisors = (divisors + a + i // 7 % 13) % 65521
    end
    print(s)
    print(digits)
    print(divisors)
end
Run(1500000)
