-- Method calls on instances: a counter object read and changed through
-- its methods.
local Counter = {}
Counter.__index = Counter

function Counter.new(step)
    return setmetatable({value = 0, step = step}, Counter)
end

function Counter:Add(n)
    self.value = (self.value + n * self.step) & 0xFFFFFF
    return self
end

function Counter:Get()
    return self.value
end

local function Run(n)
    local counter = Counter.new(3)
    local check = 0
    for i = 0, n - 1 do
        counter:Add(i)
        check = (check + counter:Get()) & 0xFFFFFF
    end
    return check
end
print(Run(5000000))
