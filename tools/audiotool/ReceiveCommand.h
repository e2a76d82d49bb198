#pragma once
// audiotool receive A.pkt [B.pkt ...] --out MIX.wav [--seed S] [--jitter MS] [--loss P]
//                  [--reorder P] [--gap AT:MS]... [--selective]
// Replays packet files of `audiotool encode` into the sources of one mixing group on an
// arrival schedule drawn from the seed (each packet sent at its stream position, late by
// up to the jitter, lost or swapped with the next by the probabilities; arrivals inside
// a gap wait for its end), pulls the 48 kHz mono mix every 10 ms on the virtual clock
// and writes it. Prints the receive side's JSON log lines, one "refill" line each time
// a source waited for its start delay again, and a "receive" summary on standard output;
// the other log lines go to standard error, each after "t=MS " (the virtual time).

int RunReceive(int argc, char** argv);
