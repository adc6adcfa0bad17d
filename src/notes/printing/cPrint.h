// One print job: its page setup and the page being drawn.
#pragma once

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// One print job: its page setup (kept between runs) and, from NewPage to Print, the page being
// drawn. Measures are printer dots; a point is ResFactorHor (ResFactorVer) dots.
class cPrint
{
public:
    cPrint();
    ~cPrint();
    cPrint(const cPrint &) = delete;
    cPrint &operator=(const cPrint &) = delete;

    QString Text;
    QString Setting; // the setup text confirmed in this job's page setup; empty when cancelled
    std::unique_ptr<QPrinter> Setup;
    bool SetupOK = false;
    int Page = 0;
    std::unique_ptr<QPainter> Location; // the page being drawn; empty outside a print run
    int ResFactorHor = 1;
    int ResFactorVer = 1;
    int Height = 0;
    int SideRight = 0;
    int SideLeft = 0;
    int Width = 0;

    // Shows the page setup dialog for Setup and derives the resolution factors.
    void PageSetup();
    // Shows the print dialog; when confirmed, the first page is ready in Location.
    void NewPage();
    // Advances Height by one line of the painter's current font; answers the new Height (0 outside
    // a run).
    int NewLine();
    // Ends the run: the job goes to the printer.
    void Print();

    // The setup as a text (printer, page layout, resolution) and back.
    static QString setupText(const QPrinter &printer);
    static void applySetupText(QPrinter &printer, const QString &text);
};
