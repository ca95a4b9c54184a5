-- Decimal physics: particles under gravity in a box, bouncing off its
-- walls and floor, with their kinetic energy summed every step. Every
-- value stays a multiple of 1/256 well inside a float's precision.
local Particle = {}
Particle.__index = Particle

function Particle.new(x, y, vx, vy)
    return setmetatable({x = x, y = y, vx = vx, vy = vy}, Particle)
end

local function Step(particles, count, gravity)
    local energy = 0.0
    for i = 0, count - 1 do
        local p = particles[i]
        p.vy = p.vy + gravity
        p.x = p.x + p.vx
        p.y = p.y + p.vy
        if p.x < 0.0 then
            p.x = -p.x
            p.vx = -p.vx
        elseif p.x > 640.0 then
            p.x = 1280.0 - p.x
            p.vx = -p.vx
        end
        if p.y > 480.0 then
            p.y = 960.0 - p.y
            p.vy = -p.vy
        end
        energy = energy + (p.vx * p.vx + p.vy * p.vy) * 0.5
    end
    return energy
end

local function Run(steps)
    local particles = {}
    for i = 0, 63 do
        particles[i] = Particle.new(i * 9.5, (i % 8) * 40.0, (i % 7) * 0.75 - 2.0, (i % 5) * 0.5)
    end
    local total = 0.0
    for s = 0, steps - 1 do
        total = total + Step(particles, 64, 0.0625)
        while total >= 8192.0 do total = total - 8192.0 end
    end
    local sx = 0.0
    local sy = 0.0
    for i = 0, 63 do
        sx = sx + particles[i].x
        sy = sy + particles[i].y
    end
    print(string.format("%f", sx))
    print(string.format("%f", sy))
    print(string.format("%f", total))
end
Run(30000)
