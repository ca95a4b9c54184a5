-- Deep recursion with several arguments: the Takeuchi function, and a
-- recursive count of the lattice paths through a box that steers around
-- blocked cells, each call passing the box and the position down.
local function Tak(x, y, z)
    if y >= x then return z end
    return Tak(Tak(x - 1, y, z), Tak(y - 1, z, x), Tak(z - 1, x, y))
end

local function Paths(x, y, width, height, blocked)
    if x == width - 1 and y == height - 1 then return 1 end
    if (x * 3 + y * 5) % 11 == blocked then return 0 end
    local count = 0
    if x < width - 1 then count = count + Paths(x + 1, y, width, height, blocked) end
    if y < height - 1 then count = count + Paths(x, y + 1, width, height, blocked) end
    return count
end

print(Tak(24, 16, 8))
local total = 0
for b = 0, 3 do
    total = total + Paths(0, 0, 13, 12, b + 3)
end
print(total)
