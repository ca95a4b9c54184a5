-- Strings: labels built by concatenation, compared, and joined into short
-- lines, a batch per frame.
local matches = 0
local count = 0

local function Update()
    local line = ""
    for i = 0, 999 do
        local word = "item" .. (count & 1023)
        if word == "item512" then matches = matches + 1 end
        line = line .. word .. ","
        if (count & 15) == 15 then
            if line == "" then matches = matches - 1 end
            line = ""
        end
        count = count + 1
    end
    if count == 300000 then print(matches) end
end

for frame = 1, 300 do Update() end
