// lumivox-tool distribute: a show and the files it refers to gathered in
// one folder, as the editor passes a show on.

#include "tools/commands.h"

#include "platform/paths.h"
#include "export/distribute.h"
#include "show/showfile.h"

namespace tool {

int distribute(const QStringList& args)
{
    if (args.size() != 2)
        return usage();
    const QString showPath = fromCommandLine(args[0]);
    show::ShowDocument document;
    if (!show::OpenFile(document, showPath))
        return 1;
    const QString folder = platform::IncludeTrailingPathDelimiter(fromCommandLine(args[1]));
    const bool done = exports::DistributeShow(document, folder + platform::ExtractFileName(showPath));
    show::ClearSlides(document.Slides);
    return done ? 0 : 1;
}

} // namespace tool
