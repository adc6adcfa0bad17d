// What the system's ping program prints, as the phone's probe reads it.
#include "FuzzSupport.h"

#include "sync/ciPhonePingThread.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    ciPhonePingThread::answered(input);
}
