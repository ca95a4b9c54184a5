-- Allocation: every frame makes thousands of short-lived tables and
-- strings and keeps one of each, so nearly all of it is garbage by the next
-- frame.
local frame = 0
local total = 0
local last = nil

local function Update()
    frame = frame + 1
    local sum = 0
    for i = 0, 2999 do
        local point = {i, i * 2, frame}
        local name = "item " .. i
        local entry = {point = point, name = name, tags = {name, "x"}}
        sum = sum + entry.point[1] + point[3]
        last = entry
    end
    total = (total + sum) & 0x3FFFFFFF
    if frame == 400 then print(total) end
end

for _ = 1, 400 do Update() end
