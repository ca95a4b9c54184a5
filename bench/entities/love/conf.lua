-- No window, no sound: only the interpreter and the timer are measured.
function love.conf(t)
  t.window = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.graphics = false
  t.modules.window = false
end
