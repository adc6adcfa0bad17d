// What the system's ping program prints, as the phone's probe and the information loader's probe
// read it.
#include "FuzzSupport.h"

#include "net/cQLSInfoLoader.h"
#include "sync/ciPhonePingThread.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    ciPhonePingThread::answered(input);
    cQLSInfoLoader::pingAnswered(input);
}
