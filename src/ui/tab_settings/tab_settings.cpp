#include "ui/tab_settings/tab_settings.h"

#include "app/app.h"

namespace veltrane::ui::tab_settings {

// The tab's controls come with the Settings tab itself; until then the area is empty.
void show_settings_tab(ImGuiContext&, app::App&) {}

}  // namespace veltrane::ui::tab_settings
