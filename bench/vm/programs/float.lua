-- Decimal arithmetic on a grid of exactly representable values: how many
-- points of each circle lie inside it, and the sum of their squared radii.
local function Run(rounds)
    local inside = 0
    local total = 0.0
    for r = 0, rounds - 1 do
        local radius = 8.0 + (r % 4) * 0.5
        local limit = radius * radius
        local x = -10.0
        while x <= 10.0 do
            local y = -10.0
            while y <= 10.0 do
                local d = x * x + y * y
                if d < limit then
                    inside = inside + 1
                    total = total + d * 0.0625
                    if total >= 4096.0 then total = total - 4096.0 end
                end
                y = y + 0.25
            end
            x = x + 0.25
        end
    end
    print(inside)
    print(string.format("%f", total))
end
Run(3000)
