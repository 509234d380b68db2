/*
 * Enabling raises a flag and starts a task that inverts the image after each wait, until disabling
 * clears the flag.
 */
#include "screens/Blink.h"

#include "platform/ui/Image.h"

void Blink::OnEnabled() {
    m_isBlink = true;
    if (m_blinkImage) StartTask(CBlinkObject(BLINK_TIME));
}

void Blink::OnDisabled() { m_isBlink = false; }

fc::Task Blink::CBlinkObject(float second) {
    while (m_isBlink) {
        co_await fc::WaitForSeconds(second);
        m_blinkImage->SetEnabled(!m_blinkImage->Enabled());
    }
}
