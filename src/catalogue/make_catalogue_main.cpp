// kamvist-make-catalogue <path>
//   places an empty catalogue file at path unless a file is already there.
//   Run by the build for bin/dat/dzxcb.db and by the package's postinst.
// kamvist-make-catalogue --move-paths <old prefix> <new prefix> <path>
//   rewrites the recording paths in the catalogue at path that start with the
//   old prefix; run by the postinst when the recordings move to the state folder.

#include "common/AppError.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CataloguePathMove.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    const bool movePaths = arguments.size() == 5 && arguments.at(1) == QLatin1String("--move-paths")
                           && !arguments.at(2).isEmpty();
    if (arguments.size() != 2 && !movePaths) {
        err << "usage: kamvist-make-catalogue <path>\n"
               "       kamvist-make-catalogue --move-paths <old prefix> <new prefix> <path>\n";
        return 2;
    }
    try {
        if (movePaths) {
            const int moved = moveCataloguePaths(arguments.at(4), arguments.at(2), arguments.at(3));
            out << "moved " << moved << " recording paths to " << arguments.at(3) << " in " << arguments.at(4) << "\n";
        } else if (createCatalogueFile(arguments.at(1))) {
            out << "created " << arguments.at(1) << "\n";
        }
        return 0;
    } catch (const AppError &error) {
        err << error.text() << "\n";
        return 1;
    }
}
