-- Maps under string keys and under integer ids: an inventory counted by
-- item name, and entities registered by id, looked up by ids that events
-- name and updated in place.
local function Run(rounds)
    local names = {[0] = "sword", "shield", "potion", "arrow", "gem", "key", "map", "rope",
                   "torch", "bread", "coin", "ring", "bow", "helm", "boots", "scroll"}
    local stock = {}
    for i = 0, 15 do stock[names[i]] = 0 end
    local ids = {}
    local health = {}
    for i = 0, 199 do
        ids[i] = 1000 + i * 37
        health[ids[i]] = 100
    end
    local hits = 0
    for r = 0, rounds - 1 do
        local item = names[(r * 5) % 16]
        stock[item] = stock[item] + 1
        if stock[item] > 50 then stock[item] = stock[item] - 50 end
        for k = 0, 19 do
            local target = ids[(r * 11 + k * 7) % 200]
            local left = health[target] - (k % 4)
            if left <= 0 then
                left = left + 100
                hits = hits + 1
            end
            health[target] = left
        end
        if r % 1000 == 0 then
            local id = 1000 + (r // 1000 % 200) * 37
            health[id] = health[id] + 10
        end
    end
    local total = 0
    for i = 0, 15 do total = total + stock[names[i]] end
    for i = 0, 199 do total = total + health[ids[i]] end
    print(hits)
    print(total)
end
Run(300000)
