#include "screens/HomePanel.h"

// Completed by the screens work; until then the home screen simply hides.
void HomePanel::SetMoveUI() { Object().SetActive(false); }
