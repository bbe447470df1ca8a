// Races on purpose, so that scripts/test-tsan can see that ThreadSanitizer,
// with scripts/tsan.supp, still reports a race in our code: a worker hands a
// read of an int to the GUI thread with a queued call and goes on writing
// it, through the hand-over the forms use for their progress and their
// outcome (which tells ThreadSanitizer of Qt's part of it).
#include <QCoreApplication>
#include <cstdio>
#include <thread>

#include "shared/forms/queued_call.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  int shared = 0;
  int seen = 0;
  std::thread worker([&] {
    kv::QueueCall(&application, [&] {
      seen = shared;
      QCoreApplication::quit();
    });
    for (int i = 1; i <= 1000; ++i) shared = i;
  });
  QCoreApplication::exec();
  worker.join();
  std::printf("%d\n", seen);
  return 0;
}
