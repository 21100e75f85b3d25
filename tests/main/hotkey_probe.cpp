// Says whether F9 is free: registers it as the headless tracker does and lets it go
// again. Exit code 0 when it could, 1 when another thread holds it.
#include <windows.h>

int main() {
  constexpr int hotkey_id = 1;
  if (!RegisterHotKey(nullptr, hotkey_id, MOD_NOREPEAT, VK_F9)) return 1;
  UnregisterHotKey(nullptr, hotkey_id);
  return 0;
}
