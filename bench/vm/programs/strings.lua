-- Strings: build short strings by concatenation and compare them.
local function Run(n)
    local matches = 0
    local line = ""
    for i = 0, n - 1 do
        local word = "item" .. (i & 1023)
        if word == "item512" then matches = matches + 1 end
        line = line .. word
        if (i & 63) == 63 then
            if line == "" then matches = matches - 1 end
            line = ""
        end
    end
    return matches
end
print(Run(300000))
