-- LOVE's side of bench_entities: COUNT objects of CLASS (Ball or Walker, the
-- same logic as scripts/CLASS.qsl), each updated once per tick through a
-- method call, as a LOVE game updates its objects in love.update. Prints the
-- median time of a tick's updates over the ticks after WARMUP and the same
-- checksum as the engine. MODE "interp" turns LuaJIT's compiler off.
--   love DIR CLASS COUNT [TICKS [WARMUP [MODE]]]
local Ball = {}
Ball.__index = Ball

function Ball.new(x, y, index)
  local self = setmetatable({x = x, y = y}, Ball)
  self.xspeed = 1 + index % 4
  self.yspeed = 1 + index % 3
  if index % 2 == 1 then self.xspeed = -self.xspeed end
  return self
end

function Ball:Update()
  self.x = self.x + self.xspeed
  self.y = self.y + self.yspeed
  if self.x < 0 or self.x > 840 then self.xspeed = -self.xspeed end
  if self.y < 0 or self.y > 470 then self.yspeed = -self.yspeed end
end

local Actor = {}
Actor.__index = Actor

function Actor:Stride(step)
  return step * 2
end

function Actor:Hurt(amount)
  self.health = self.health - amount
  if self.health > 0 then return 0 end
  self.health = 100
  return 1
end

local Walker = setmetatable({}, {__index = Actor})
Walker.__index = Walker

function Walker.new(x, y, index)
  local self = setmetatable({x = x, y = y}, Walker)
  self.health = 100
  self.timer = index % 60
  self.step = 1
  self.falls = 0
  return self
end

function Walker:Update()
  self.timer = self.timer + 1
  self.x = self.x + self:Stride(self.step)
  if self.timer >= 60 then
    self.timer = 0
    self.step = -self.step
    self.falls = self.falls + self:Hurt(7)
  end
end

local classes = {Ball = Ball, Walker = Walker}

function love.run()
  local class = classes[arg[2]]
  local count = tonumber(arg[3] or "")
  local ticks = tonumber(arg[4] or "600")
  local warmup = tonumber(arg[5] or "60")
  if not class or not count then
    print("usage: love DIR CLASS COUNT [TICKS [WARMUP [MODE]]]")
    return function() return 1 end
  end
  if arg[6] == "interp" then jit.off() end

  local objects = {}
  for i = 0, count - 1 do
    objects[#objects + 1] = class.new(i * 37 % 840, i * 53 % 470, i)
  end

  local getTime = love.timer.getTime
  local spent = {}
  for tick = 1, warmup + ticks do
    local start = getTime()
    for i = 1, #objects do
      objects[i]:Update()
    end
    if tick > warmup then spent[#spent + 1] = getTime() - start end
  end
  table.sort(spent)

  local sum = 0
  for i = 1, #objects do
    sum = sum + objects[i].x + objects[i].y
  end
  print(string.format("%s x %d: update ms per tick: %.4f", arg[2], count, spent[math.floor(#spent / 2) + 1] * 1000))
  print(string.format("checksum: %.0f", sum))
  return function() return 0 end
end
