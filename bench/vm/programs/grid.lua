-- Nested arrays with computed indices: a tile map as rows of columns, a
-- cellular automaton that counts each cell's eight neighbours, and a
-- flat height map read at positions computed from the row and column.
local function MakeGrid(width, height)
    local rows = {}
    for y = 0, height - 1 do
        local row = {}
        for x = 0, width - 1 do
            row[x] = (x * 7 + y * 13) % 5 == 0 and 1 or 0
        end
        rows[y] = row
    end
    return rows
end

local function Run(generations)
    local width = 40
    local height = 30
    local cells = MakeGrid(width, height)
    local next = MakeGrid(width, height)
    local heights = {}
    for i = 0, width * height - 1 do
        heights[i] = (i * 31) % 17
    end
    local checksum = 0
    for g = 0, generations - 1 do
        for y = 1, height - 2 do
            local above = cells[y - 1]
            local row = cells[y]
            local below = cells[y + 1]
            local out = next[y]
            for x = 1, width - 2 do
                local count = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x + 1] +
                              below[x - 1] + below[x] + below[x + 1]
                if count == 3 or (count == 2 and row[x] == 1) then
                    out[x] = 1
                else
                    out[x] = 0
                end
                checksum = checksum + out[x] * heights[y * width + x]
            end
        end
        -- Keep the pattern alive: seed a glider-like spot each generation.
        next[1 + g % (height - 4)][1 + (g * 3) % (width - 4)] = 1
        cells, next = next, cells
        checksum = checksum % 1000000007
    end
    local alive = 0
    for y = 0, height - 1 do
        for x = 0, width - 1 do
            alive = alive + cells[y][x]
        end
    end
    print(alive)
    print(checksum)
end
Run(4000)
