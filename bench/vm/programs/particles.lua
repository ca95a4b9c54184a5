-- A small class-heavy simulation: bodies of two kinds, one derived from
-- the other, moving in a box and bouncing off its walls.
local Body = {}
Body.__index = Body

function Body.new(x, y, dx, dy)
    local self = setmetatable({}, Body)
    self:init(x, y, dx, dy)
    return self
end

function Body:init(x, y, dx, dy)
    self.x = x
    self.y = y
    self.dx = dx
    self.dy = dy
    self.bounces = 0
end

function Body:Move()
    self.x = self.x + self.dx
    self.y = self.y + self.dy
    if self.x < 0 or self.x > 1000 then
        self.dx = -self.dx
        self.bounces = self.bounces + 1
    end
    if self.y < 0 or self.y > 1000 then
        self.dy = -self.dy
        self.bounces = self.bounces + 1
    end
end

local Heavy = setmetatable({}, {__index = Body})
Heavy.__index = Heavy

function Heavy.new(x, y, dx, dy)
    local self = setmetatable({}, Heavy)
    Body.init(self, x, y, dx, dy)
    self.weight = 3
    return self
end

function Heavy:Move()
    Body.Move(self)
    if self.dy < 9 then self.dy = self.dy + 1 end
end

local function Run(steps)
    local bodies = {
        Body.new(10, 20, 3, 5), Body.new(500, 500, -7, 2), Heavy.new(100, 900, 4, -6),
        Body.new(250, 750, 6, 6), Heavy.new(900, 100, -5, 1), Body.new(333, 666, -2, -9),
        Heavy.new(640, 480, 8, 3), Body.new(1, 999, 9, -1),
    }
    for s = 0, steps - 1 do
        for i = 1, 8 do
            bodies[i]:Move()
        end
    end
    local total = 0
    for i = 1, 8 do
        total = total + bodies[i].bounces + bodies[i].x + bodies[i].y
    end
    return total
end
print(Run(400000))
