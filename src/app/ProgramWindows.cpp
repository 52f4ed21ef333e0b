/*
 * Builds the main window and the camera forms for channels 2 to 4, then gives the main window the
 * catalogue.
 */
#include "app/ProgramWindows.h"

#include "station/Station.h"

ProgramWindows::ProgramWindows(const MainWindowServices &services)
{
    fmain = std::make_unique<Tfmain>(services);
    form2 = std::make_unique<TForm2>(fmain->station().channel(2));
    dbhouse = std::make_unique<Tdbhouse>();
    form3 = std::make_unique<TForm3>(fmain->station().channel(3));
    form4 = std::make_unique<TForm4>(fmain->station().channel(4));

    fmain->setCatalogue(dbhouse.get());
}

// The explicit order releases the catalogue last, after the main window that holds a pointer to
// it.
ProgramWindows::~ProgramWindows()
{
    form4.reset();
    form3.reset();
    form2.reset();
    fmain.reset();
    dbhouse.reset();
}
