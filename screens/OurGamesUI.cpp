#include "screens/OurGamesUI.h"

// Completed by the more-games work; the home and result screens already call it.
void OurGamesUI::ShowOurGamesUI() {}
