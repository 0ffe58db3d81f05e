/*
 * Inert status panel: redrawing does nothing, every pattern number gives 26 spaces.
 */
#include "app/status_panel.h"

Window status_window;
void status_redraw() {}
std::string dip_pattern_text(int) { return std::string(26, ' '); }
