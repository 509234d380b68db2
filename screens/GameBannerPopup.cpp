#include "screens/GameBannerPopup.h"

// Completed by the screens work.
void GameBannerPopup::ShowGameBannerPopup() {}
