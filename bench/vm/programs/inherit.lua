-- Method calls through `super`: three levels of classes, each Update and
-- Hit adding its own work to its parent's, called for a mixed list of
-- actors every frame.
local Actor = {}
Actor.__index = Actor

function Actor.new(x, hp)
    local self = setmetatable({}, Actor)
    Actor.init(self, x, hp)
    return self
end

function Actor:init(x, hp)
    self.x = x
    self.hp = hp
    self.ticks = 0
end

function Actor:Update(dt)
    self.ticks = self.ticks + dt
    return self.x
end

function Actor:Hit(damage, source)
    self.hp = self.hp - damage
    if self.hp < 0 then self.hp = self.hp + 100 end
    return self.hp
end

local Walker = setmetatable({}, {__index = Actor})
Walker.__index = Walker

function Walker.new(x, hp, speed)
    local self = setmetatable({}, Walker)
    Walker.init(self, x, hp, speed)
    return self
end

function Walker:init(x, hp, speed)
    Actor.init(self, x, hp)
    self.speed = speed
end

function Walker:Update(dt)
    self.x = (self.x + self.speed * dt) % 1000
    return Actor.Update(self, dt) + 1
end

function Walker:Hit(damage, source)
    return Actor.Hit(self, damage - 1, source) + source % 3
end

local Guard = setmetatable({}, {__index = Walker})
Guard.__index = Guard

function Guard.new(x, hp, speed, range)
    local self = setmetatable({}, Guard)
    Walker.init(self, x, hp, speed)
    self.range = range
    return self
end

function Guard:Update(dt)
    local seen = Walker.Update(self, dt)
    if self.x > self.range then seen = seen + 2 end
    return seen
end

function Guard:Hit(damage, source)
    return Walker.Hit(self, damage // 2, source)
end

local function Run(frames)
    local actors = {[0] = Actor.new(5, 50), Walker.new(10, 60, 3), Guard.new(20, 80, 2, 500),
                    Walker.new(400, 40, 7), Guard.new(900, 90, 5, 250), Actor.new(77, 30)}
    local sum = 0
    for f = 0, frames - 1 do
        for i = 0, 5 do
            local actor = actors[i]
            sum = (sum + actor:Update(1 + f % 3)) % 1000003
            if (f + i) % 4 == 0 then
                sum = (sum + actor:Hit(7 + i, f)) % 1000003
            end
        end
    end
    local hp = 0
    for i = 0, 5 do
        hp = hp + actors[i].hp + actors[i].ticks % 1000
    end
    print(sum)
    print(hp)
end
Run(200000)
