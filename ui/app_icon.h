// The program's icon: the installed theme icon "brenik-setup", or the copy compiled in.
#pragma once

#include <QIcon>

namespace brenik {

QIcon AppIcon();

}  // namespace brenik
