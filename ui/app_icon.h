// The program's icon, the picture the package also installs as the theme icon "brenik-setup".
#pragma once

#include <QIcon>

namespace brenik {

QIcon AppIcon();

}  // namespace brenik
