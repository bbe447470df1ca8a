// Leaks on purpose, so that scripts/test can see that leak detection, with
// scripts/lsan.supp, still reports our leaks: a struct of ours, and the
// payload of a QString of ours whose owner was never destroyed (Qt
// allocates the payload, but the leak is ours).
#include <QString>
#include <cstdio>
#include <new>
#include <thread>

namespace {

struct LeakedRecord {
  int Number = 0;
  char Text[40] = {};
};

void LoseRecord() {
  auto* record = new LeakedRecord;
  record->Number = 1;
  std::printf("%d\n", record->Number);
}

// Built in storage that is dropped without the destructor, as a container
// that forgets to destroy an element would: only the payload is lost.
void LoseStringPayload() {
  alignas(QString) unsigned char storage[sizeof(QString)];
  auto* text = new (storage) QString(QString::number(1234567).repeated(20));
  std::printf("%lld\n", static_cast<long long>(text->size()));
}

}  // namespace

int main() {
  // On a thread that ends: a stale copy of a lost pointer left on a live
  // stack would still count as a reference.
  std::thread([] {
    LoseRecord();
    LoseStringPayload();
  }).join();
  return 0;
}
