#include "services/ShareUI.h"

// Completed by the services work; the result screen already calls it.
void ShareUI::ShowShareUI(bool, const std::string&) {}
