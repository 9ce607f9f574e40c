// The program's window icon, the 48-pixel picture of the theme icon "brenik-setup".
#pragma once

#include <QIcon>

namespace brenik::ui {

QIcon AppIcon();

}  // namespace brenik::ui
