#pragma once

#include <exception>
#include <utility>

#include <QObject>

// The application's default error report and the dispatch through which the
// main window's event handlers are connected.
//
// Qt does not let an exception pass through its event loop, so no handler may
// be connected to a signal directly. Every one is connected through Guarded or
// GuardedFrom, which run the handler inside a try block and show any exception
// that escapes it in the default error report; the program then goes on in the
// state the handler left behind.
//
// Connect with the plain (direct) connection type: signals of the grid carry
// references (bool& CanSelect, quint16& Key) that the handler writes, which
// only works when the handler runs inside the emit.
//
//     connect(Grid, &TStringGrid::OnSelectCell, this, Guarded(this, &TForm1::GridSelectCell));
//     connect(Button2, &QPushButton::clicked, this, GuardedFrom(this, &TForm1::Button2Click, Button2));

// Object name of the error report's box, so that tests can find it through
// QApplication::activeModalWidget().
inline constexpr char ErrorReportObjectName[] = "ErrorReportBox";

// The default error report: a message box modal for the whole application,
// with the stop (critical) icon, one OK button, the application's display name
// as title and the exception's what() decoded from the local 8-bit encoding
// (it can carry a file path). Returns when the user has closed it, except
// while painting (TDeferredErrorReports). While one report is open, a further
// one (for example from a handler running inside the report's own event loop)
// is not stacked on top of it.
void ShowException(const std::exception& error);

// The same report for an exception of a type not derived from std::exception.
void ShowUnknownException();

// While an object of this class lives, error reports are not shown at once:
// the first one is queued to show as soon as control is back in the event
// loop, and further ones until then are dropped (like an event that ends at
// its first error). A modal box must not open inside a paint event, so the
// grid holds one of these while it paints its cells.
class TDeferredErrorReports {
public:
    TDeferredErrorReports();
    ~TDeferredErrorReports();
    TDeferredErrorReports(const TDeferredErrorReports&) = delete;
    TDeferredErrorReports& operator=(const TDeferredErrorReports&) = delete;
};

// Returns a callable for QObject::connect that forwards the signal's
// arguments to (obj->*handler)(args...) and reports any exception. The
// handler's parameter list must match the signal's (references included).
template <class Obj, class... A>
auto Guarded(Obj* obj, void (Obj::*handler)(A...))
{
    return [obj, handler](A... args) {
        try {
            (obj->*handler)(std::forward<A>(args)...);
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowUnknownException();
        }
    };
}

// Returns a callable for QObject::connect that ignores the signal's arguments
// and calls (obj->*handler)(sender), reporting any exception. For handlers
// that take only Sender, such as Button2Click(QObject* Sender) bound to
// QPushButton::clicked.
template <class Obj, class S>
auto GuardedFrom(Obj* obj, void (Obj::*handler)(QObject*), S* sender)
{
    QObject* senderObject = sender;
    return [obj, handler, senderObject](auto&&...) {
        try {
            (obj->*handler)(senderObject);
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowUnknownException();
        }
    };
}
