-- The draw benchmark's workloads in LOVE, as bench/draw/draw.qsl draws them
-- in the engine: the same generator gives both the same places, sizes and
-- colours. Run as
--   love DIR WORKLOAD [COUNT]
-- with sprite.png and font.png (an image font) beside this file; prints the
-- frames a second after 10 warm-up frames, measured over at least SECONDS
-- seconds and 10 frames, each frame cleared and presented, vsync off.
local SECONDS = 2
local warmup = 10

local seed = 1
-- The classic 15-bit generator, in 0 .. limit - 1.
local function nextRandom(limit)
  seed = (seed * 214013 + 2531011) % 4294967296
  return math.floor(seed / 65536) % 32768 % limit
end

local function makeShapes(count)
  local shapes = {}
  for i = 1, count * 5, 5 do
    local r, g = nextRandom(256), nextRandom(256)
    shapes[i] = {r / 255, g / 255, nextRandom(256) / 255}
    shapes[i + 1] = nextRandom(760)
    shapes[i + 2] = nextRandom(560)
    shapes[i + 3] = nextRandom(32) + 8
    shapes[i + 4] = nextRandom(32) + 8
  end
  return shapes
end

local function setColor(rgb)
  love.graphics.setColor(rgb[1], rgb[2], rgb[3], 0.5)
end

local workloads = {}

function workloads.fills(s)
  for i = 1, 25000, 5 do
    setColor(s.rectangles[i])
    love.graphics.rectangle("fill", s.rectangles[i + 1], s.rectangles[i + 2], s.rectangles[i + 3], s.rectangles[i + 4])
  end
  for i = 1, 10000, 5 do
    setColor(s.circles[i])
    love.graphics.circle("fill", s.circles[i + 1], s.circles[i + 2], s.circles[i + 3] * 0.5)
  end
end

function workloads.outlines(s)
  for i = 1, 25000, 5 do
    setColor(s.rectangles[i])
    love.graphics.rectangle("line", s.rectangles[i + 1], s.rectangles[i + 2], s.rectangles[i + 3], s.rectangles[i + 4])
  end
  for i = 1, 10000, 5 do
    setColor(s.circles[i])
    love.graphics.circle("line", s.circles[i + 1], s.circles[i + 2], s.circles[i + 3] * 0.5)
  end
end

function workloads.ellipses(s)
  local e = s.ellipses
  for i = 1, 10000, 5 do
    setColor(e[i])
    love.graphics.ellipse("fill", e[i + 1] + e[i + 3] * 0.5, e[i + 2] + e[i + 4] * 0.5, e[i + 3] * 0.5, e[i + 4] * 0.5)
  end
  for i = 1, 10000, 5 do
    setColor(e[i])
    love.graphics.ellipse("line", e[i + 1] + e[i + 3] * 0.5, e[i + 2] + e[i + 4] * 0.5, e[i + 3] * 0.5, e[i + 4] * 0.5)
  end
end

function workloads.triangles(s)
  local t, l = s.triangles, s.lines
  for i = 1, 25000, 5 do
    local x, y = t[i + 1], t[i + 2]
    setColor(t[i])
    love.graphics.polygon("fill", x, y, x + t[i + 3], y + 4, x + 4, y + t[i + 4])
  end
  for i = 1, 25000, 5 do
    local x, y = l[i + 1], l[i + 2]
    setColor(l[i])
    love.graphics.line(x, y, x + l[i + 3], y + l[i + 4])
  end
end

function workloads.text(s)
  love.graphics.setColor(1, 1, 1, 1)
  for i = 0, 199 do
    love.graphics.print(s.text[i], (i % 2) * 400, (i * 3) % 584)
  end
end

function workloads.sprites(s)
  love.graphics.setColor(1, 1, 1, 1)
  for i = 1, s.count do
    love.graphics.draw(s.image, s.spriteX[i], s.spriteY[i])
  end
end

function workloads.mixed(s)
  for i = 1, s.count do
    local x, y = s.spriteX[i], s.spriteY[i]
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.draw(s.image, x, y)
    setColor(s.rectangles[(i - 1) % 5000 * 5 + 1])
    love.graphics.rectangle("fill", x, y + 24, 32, 8)
    setColor(s.circles[(i - 1) % 2000 * 5 + 1])
    love.graphics.circle("fill", x + 16, y + 8, 4)
  end
end

-- The workloads' data, made in the order draw.qsl makes it.
local function makeScene(count)
  local s = {count = count}
  s.rectangles = makeShapes(5000)
  s.circles = makeShapes(2000)
  s.ellipses = makeShapes(2000)
  s.triangles = makeShapes(5000)
  s.lines = makeShapes(5000)
  s.spriteX, s.spriteY = {}, {}
  for i = 1, count do
    s.spriteX[i] = nextRandom(800 - 32)
    s.spriteY[i] = nextRandom(600 - 32)
  end
  s.text = {}
  for i = 0, 199 do
    s.text[i] = tostring(100 + i) .. " The quick brown fox jumps over the lazy dog."
  end
  s.image = love.graphics.newImage("sprite.png")
  local glyphs = ""
  for c = 32, 126 do glyphs = glyphs .. string.char(c) end
  love.graphics.setFont(love.graphics.newImageFont("font.png", glyphs))
  return s
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local draw = workloads[args[1]]
  if not draw then
    print("usage: love DIR fills|outlines|ellipses|triangles|text|sprites|mixed [COUNT]")
    return function() return 1 end
  end
  local scene = makeScene(tonumber(args[2] or "0"))

  local function frame()
    love.event.pump()
    for _ in love.event.poll() do end
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw(scene)
    love.graphics.present()
  end

  for _ = 1, warmup do frame() end
  local frames, start = 0, love.timer.getTime()
  repeat
    frame()
    frames = frames + 1
  until frames >= 10 and love.timer.getTime() - start >= SECONDS
  print(string.format("frames/s: %.2f", frames / (love.timer.getTime() - start)))
  return function() return 0 end
end
