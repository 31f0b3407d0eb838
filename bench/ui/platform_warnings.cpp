// Platform warning filter (see platform_warnings.h).
#include "platform_warnings.h"

#include <QString>

namespace {

QtMessageHandler nextHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (message == QLatin1String("This plugin does not support propagateSizeHints()") ||
                                 message == QLatin1String("This plugin does not support raise()")))
        return;
    nextHandler(type, context, message);
}

}  // namespace

void filterPlatformWarnings()
{
    nextHandler = qInstallMessageHandler(filterMessage);  // Qt's default handler when none was installed
}
