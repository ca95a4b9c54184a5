-- Sorting by hand: a heap sort of pseudo-random scores, its sift-down
-- reading children at computed indices, and a binary search over the
-- sorted result.
local function SiftDown(a, start, e)
    local root = start
    while root * 2 + 1 <= e do
        local child = root * 2 + 1
        if child + 1 <= e and a[child] < a[child + 1] then
            child = child + 1
        end
        if a[root] < a[child] then
            local t = a[root]
            a[root] = a[child]
            a[child] = t
            root = child
        else
            return
        end
    end
end

local function HeapSort(a, count)
    for start = (count - 2) // 2, 0, -1 do
        SiftDown(a, start, count - 1)
    end
    for e = count - 1, 1, -1 do
        local t = a[e]
        a[e] = a[0]
        a[0] = t
        SiftDown(a, 0, e - 1)
    end
end

local function Find(a, count, value)
    local low = 0
    local high = count - 1
    while low <= high do
        local middle = (low + high) // 2
        if a[middle] < value then
            low = middle + 1
        elseif a[middle] > value then
            high = middle - 1
        else
            return middle
        end
    end
    return -1
end

local function Run(rounds)
    local count = 2000
    local a = {}
    for i = 0, count - 1 do a[i] = 0 end
    local seed = 12345
    local found = 0
    local check = 0
    for r = 0, rounds - 1 do
        for i = 0, count - 1 do
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            a[i] = seed >> 8
        end
        HeapSort(a, count)
        for i = 0, count - 1, 7 do
            if Find(a, count, a[i] + (i & 1)) >= 0 then found = found + 1 end
        end
        check = (check + a[r % count] % 1000) % 1000003
    end
    print(found)
    print(check)
end
Run(100)
