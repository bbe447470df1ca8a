#pragma once
// The application object of every program: an exception that escapes an
// event handler becomes an error dialog instead of ending the program, and
// every window is placed as it shows (shared/forms/window_centring.h).
//
// It is also the programs' one start of the toolkit, and the libraries the
// toolkit starts write caches of their own (the font configuration's, into
// $XDG_CACHE_HOME/fontconfig, whenever the system's font cache is not fresh).
// So the cache folder is judged before they start: where it is not the
// user's own (a share's client that shows another user's folder as the
// user's), they are given the program's private one in the runtime folder
// for their start: each program's main passes the folder that
// LibraryCacheFolderInstead (files/environment.h) judged, and the
// user's setting is given back once they have read it, before the program
// does anything else: its own folders and the programs it starts go by the
// user's setting.
#include <QApplication>
#include <QByteArray>
#include <string>

namespace kv {

class LibraryCacheForStart {
 protected:
  // instead: the folder the libraries get for their start; empty, none.
  explicit LibraryCacheForStart(const std::string& instead);
  // Once the toolkit's libraries have read where their caches go.
  void GiveBackUsersCacheSetting();

 private:
  bool given_ = false;
  bool userHadSetting_ = false;
  QByteArray userSetting_;
};

class KvApplication : private LibraryCacheForStart, public QApplication {
 public:
  KvApplication(int& argc, char** argv, const std::string& libraryCacheFolder = {});
  ~KvApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kv
