-- The most sprites LOVE draws per frame at 60 frames a second: one 32 x 32
-- sprite from one sheet (sprite.png beside this file) at random places in an
-- 800 x 600 window, each frame cleared and presented, vsync off. Measured as
-- bench_sprites measures the engine: a frame's time is its share of the wall
-- time of 60 frames after 10 warm-up frames; the count doubles until a frame
-- takes longer than 1/60 s, then the gap is halved until under 2 %.
local budget = 1 / 60
local warmup, measured = 10, 60

function love.run()
  local image = love.graphics.newImage("sprite.png")
  local width, height = love.graphics.getDimensions()
  local xs, ys = {}, {}

  local function drawFrame(count)
    love.event.pump()
    for _ in love.event.poll() do end
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, count do
      love.graphics.draw(image, xs[i], ys[i])
    end
    love.graphics.present()
  end

  local function frameTime(count)
    for i = #xs + 1, count do
      xs[i] = love.math.random(0, width - 33)
      ys[i] = love.math.random(0, height - 33)
    end
    for _ = 1, warmup do drawFrame(count) end
    local start = love.timer.getTime()
    for _ = 1, measured do drawFrame(count) end
    return (love.timer.getTime() - start) / measured
  end

  local fits, fails = 0, 256
  while frameTime(fails) <= budget do
    fits, fails = fails, fails * 2
  end
  while fails - fits > math.floor(fits / 50) + 1 do
    local middle = math.floor((fits + fails) / 2)
    if frameTime(middle) <= budget then fits = middle else fails = middle end
  end
  print(string.format("sprites at 60 fps: %d", fits))
  return function() return 0 end
end
