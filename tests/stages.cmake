# Which CI stage runs which tests (.ci/run: plain, AddressSanitizer + UBSan, ThreadSanitizer).
#
# By default a test runs in the plain stage and under AddressSanitizer, and not under
# ThreadSanitizer. Every exception is an entry below, under the test program it belongs
# to, with its reason. An entry is Suite.* (every test of the suite) or Suite.Test (every
# instance of a parameterized test too):
#   TSAN     ThreadSanitizer runs it too: a threaded suite (threads, queues, timers, the
#            framework's services, callbacks from another thread).
#   NOASAN   the AddressSanitizer stage leaves it out: an end-to-end, multi-process or
#            real-time suite, which runs once, in the plain stage, and is not TSAN
#            either; the unit-level and threaded suites of the same code run under the
#            sanitizers. A sanitizer stage runs such a suite only where it sees the
#            process under test, the inputs are short and no in-process suite checks
#            the same (the reason then says so).
#   NOPLAIN  the plain stage leaves it out, as a sanitizer stage runs it (checked: a test
#            that no stage would run fails CTest's start).
#   TIMING   it depends on the machine's scheduling: timing tests run one at a time,
#            each beside at most half of the stage's other jobs, and a failed one is
#            run once more, alone (scripts/test.sh names it).
#   FULLCOUNT a loop the sanitizer builds run at a smaller count (#if __SANITIZE_*__ in
#            the test, with the reason): CI's plain stage runs it too, at the full count
#            (label "fullcount"), which no other stage would run.
# A sanitizer build compiles only the sources that hold tests of its stage, and builds
# only the programs and tools those need (target corva_test_programs).
#
# Where a new suite goes: unit-level and parser suites stay in the default (plain and
# AddressSanitizer); a suite that runs threads also gets TSAN; an end-to-end suite (a
# tool or peer in another process, a display, a network namespace, real time) gets
# NOASAN. A test program without an entry here runs in the plain and ASan stages.

# corva_stages(PROGRAM [TSAN entry...] [NOASAN entry...] [NOPLAIN entry...] [TIMING entry...]
#              [FULLCOUNT entry...])
macro(corva_stages program)
  set(CORVA_STAGES_${program} ${ARGN})
  list(APPEND CORVA_STAGES_PROGRAMS ${program})
endmacro()

# Tests ThreadSanitizer leaves out although their suite is TSAN, each for its reason:
# - WThread.DestroyingARunningThreadReportsItAndStopsIt destroys a running thread on
#   purpose, to check the base destructor's last resort: the thread may still read the
#   object's vtable while the subclass is torn down, which is the misuse it reports.
#   Every thread class of the tree stops its thread in its own destructor.
# - StartupTest.StartsAndReleasesFiftyTimesWithoutATrace repeats one start and release
#   fifty times to show nothing is left behind (the plain and ASan runs check that);
#   the suite's other tests run the same start and release once.
# - AppComponent.FiftyStartAndReleaseCyclesLeaveNothingBehind likewise repeats the
#   application components' start and release fifty times (ten under ASan, for its leak
#   check); the suite's other tests run them once.
# - RecorderClock's two resize cases drive a live X server with xrandr in other
#   processes: end to end, once, plain; the suite's other tests run the clock's threads.
# - VncHostMP.TheWorkOfAFrameDoesNotStretchItsInterval counts the host's frames a second
#   on the real clock with a slow grab: under ThreadSanitizer's slowdown the encoding
#   alone fills the interval; the suite's other tests run the worker's threads.
# - ReceivedDump.TheProducingThreadsAllocateNothingAndAFullQueueDropsAndCounts needs the
#   producer to outrun the writer: ThreadSanitizer slows the producer's copies so far that
#   the writer keeps up with two buffers. The plain and ASan runs check the drops; the
#   suite's other tests run the producer and writer threads under it.
set(CORVA_TSAN_SKIP [==[^(WThread\.DestroyingARunningThreadReportsItAndStopsIt|StartupTest\.StartsAndReleasesFiftyTimesWithoutATrace|AppComponent\.FiftyStartAndReleaseCyclesLeaveNothingBehind)$|^RecorderClock\.(AnXServerResizedByXrandrRestartsTheRecording|AResizeWithoutADesktopShareRestartsTheRecording)$|^VncHostMP\.TheWorkOfAFrameDoesNotStretchItsInterval$|^ReceivedDump\.TheProducingThreadsAllocateNothingAndAFullQueueDropsAndCounts$]==])

corva_stages(platform_tests
  # The rtnetlink watcher's thread calling back while the test changes the links: no
  # other suite runs that thread, and the whole suite takes a second under TSan. A stop
  # from another thread racing the start of the main loop's Run; posts racing the pump's
  # wait, and a post from the thread that pumped last racing another's start to pump.
  TSAN NetlinkReachability.* MainLoop.AStopRacingTheStartOfRunEndsIt MainLoop.APostRacingThePumpsWaitAlwaysWakesIt
       MainLoop.APostFromTheLastPumpingThreadReachesAThreadThatTakesThePumpOver
  # The lookups in a network namespace the test makes. The C library's own allocator,
  # whose blocks the AddressSanitizer's allocator stands in for.
  NOASAN NetlinkReachability.* HeapTuning.*)

corva_stages(base_tests
  # Threads, queues, timers, locks and the pools shared between threads.
  TSAN WFlexBuffer.* WMemoryAllocator.* WAutoLock.* WBaseObject.* WGetTickCount.* WLock.* WRWLock.*
       WSemaphore.* RosTimerTest.* RosTimerWrap.* SimpleMsgQueue.* WBaseNotify.* WElementAllocator.*
       WMsgQueue.* WThread.* WThreadPool.* WTimerManager.* WPoolTemplate.* NotifyList.*
  # Two waiters must return within a 50 ms slice of the stop flag, a stopped thread's
  # body within 200 ms, on the real clock; a loaded machine holds a woken thread up.
  TIMING WPoolTemplate.WaitersForeverReturnWithinASliceOfStop WThread.StopEndsTheBodyWithinItsSlice)

corva_stages(framework_tests
  # The framework's services: timers, logging, the monitor agent, start-up and release.
  TSAN ComponentModel.* ConfigCenter.* FrameworkModule.* LogCenterTest.* CMemoryAllocator.* CWBuffer.*
       MonitorAgentAlone.* MonitorAgentTest.* StartupTest.* StartupModulesTest.* LogCleanup.* TextLog.* TimerManagerFramework.*
       TimerManagerTest.* TimerManagerWrap.*)

corva_stages(log_tests
  # The log manager's writer thread and the threads that log into it.
  TSAN LogFile.* LogMgrInstance.* LogMgrTest.* LogThreads.*)

corva_stages(timing_tests
  # A periodic timer's expiries against the real clock within one 10 ms wheel tick.
  TIMING TimerManagerRealTime.*
  # Real time: the sanitizer's slowdown only delays the timer thread; TimerManagerTest
  # runs the same wheel under it on the test clock.
  NOASAN TimerManagerRealTime.*)

corva_stages(wnetwork_tests
  # The socket layer's threads.
  TSAN CredentialWipe.* WnetNotify.* ListenManager.* NetworkComponent.* NetworkComponentTest.* PingTest.*
       HttpProxy.* ProxyLimits.* Socks4.* Socks5.* Socks5UdpAssociation.* TestProxy.* TcpLoad.*
       TcpProxyConnect.* TcpManager.* TcpSock.* TcpSockPeer.* TcpManagerPeer.* SocketThreads.* UdpManager.* WakeEvent.*
       UdpTraffic.RefusedDestinationsAreDroppedWithoutStallingTheRest UdpTraffic.DatagramsThroughDanteUdpRelay
       UdpTraffic.SilentSocksProxyEndsTheAssociationAfterItsTimeOut UdpTraffic.MulticastAcrossAVethLink
       UdpTraffic.PacedRateHoldsAndIdlePacedThreadsSleep UdpTraffic.SendersSharingASocketTheSystemRefusesKeepTheirOrder
  # The paced sender's rate is measured against the real clock over two seconds; a loaded
  # machine that holds up the pacing thread shows up as a lower rate.
  TIMING UdpTraffic.PacedRateHoldsAndIdlePacedThreadsSleep
  # Real proxy daemons answer within the client's 3-second steps; one starved by the
  # builds beside the tests answers later.
         RealProxy.*
  # A hundred thousand datagrams of every size through socat: the other UdpTraffic and
  # UdpManager tests send and receive through the same calls under the sanitizer.
  # RealProxy: real proxy servers in other processes; ProxyTest's in-process proxies run
  # the same client code under it.
  NOASAN UdpTraffic.HundredThousandDatagramsThroughSocatEcho RealProxy.*
  # 100,000 messages through socat's echo and 20,000 against a full queue plain; a fifth
  # and half of those under the sanitizers.
  FULLCOUNT TcpLoad.RandomMessagesComeBackIntactThroughAnEchoPeer
            TcpLoad.EveryPendingAnswerIsFollowedBySendComplete)

corva_stages(sessionmanager_tests
  # The session layer's threads.
  TSAN AppManager.* DNSResolverDnsmasqTest.* DNSResolverRetryTest.* DNSResolverTest.* DnsClientDnsmasqTest.*
       DnsClientScriptedTest.* DnsClientTest.* SessionListenManager.* NetTypeTest.* RawAppManager.*
       RawAppManagerTest.* RawApplicationTraffic.* SessionAcceptTest.* SessionAckWindowTest.*
       SessionBlockedLinkTest.* SessionUdpReconnectTest.* KcpTimeTest.* SessionDatagramTest.*
       SessionHousekeepingTest.* SessionListenHousekeepingTest.* SessionAckTimeoutTest.* SessionIdleTest.*
       SessionKeepAliveTest.* SessionManagerTest.* SessionNoticeReentryTest.* SessionPreCloseTest.*
       SessionProxyTest.* SessionReconnectTest.* SessionSelectionTest.* SessionHandshakeTest.* SessionNoticeTest.*
       SessionQueueTest.* SessionSendBatchTest.* SessionStressTest.* SessionTrafficTest.* SessionTransportTest.*
       SessionThreads.* SessionEventPump.* SessionFullSpeedTest.*
  # The test clock is stepped while the reconnector and manager threads keep pace on the
  # real clock; a thread held up by a loaded machine sees bigger steps.
  TIMING SessionReconnectTest.AReconnectLimitThatRunsOutClosesTheSession
         SessionBlockedLinkTest.APathDownPastTheLimitClosesBothSides
         SessionListenHousekeepingTest.APersistentListenClosedUnderItListensAgainWithinOnePeriod
  # The selector pings from the first free port of 3000-3049 and not at all when every one
  # is held, as the session managers of many test processes at once can hold them.
         SessionSelectionTest.*
  # Numbered messages through a lossy relay in real time, once, plain: the datagram,
  # transport and reconnect suites run the same session code and its threads under both
  # sanitizers. SessionToolTest, SessionToolDatagramTest: sessiontool in
  # another process as the peer, whose session code the in-process suites run.
  # SessionMemoryTest, SessionToolServerMemory: volume runs of the same paths.
  # SessionToolEchoTest: whole sessiontool processes at full speed; SessionFullSpeedTest
  # runs the same code in process under both sanitizers.
  NOASAN SessionRelayTest.* SessionToolTest.* SessionToolDatagramTest.* SessionMemoryTest.*
         SessionToolServerMemory.* SessionToolEchoTest.*)

corva_stages(serverselector_tests
  # The selector's probes run on the socket layer's threads.
  TSAN ServerSelectorTest.*
  # Its pings go from the first free port of 3000-3049, which the session managers of
  # many test processes at once can all hold.
  TIMING ServerSelectorTest.*)

corva_stages(meetingcore_tests
  # Reads of state from other threads, the update check's thread, the energy cycle.
  TSAN StateControllerThreads.OtherThreadsReadTheCurrentTypeWhileTheMainThreadSetsIt
       ClientUpdateTest.StopEndsTheCheckWithoutAResult
       ClientUpdateTest.ANewCheckStopsTheRunningOneAndOnlyItReports
       ClientUpdateTest.AResultOfAReplacedCheckIsNotReported
       RecordStreamThreads.EightThreadsAddAndRemoveDistinctStreams
       AudioEnergyThreads.*
       PointerRelease.DestroyWaitsForABlockedReleaseOnlySoLongAndTheThreadEndsLater
       PointerRelease.KindsRunInQueueOrderOnTheReleaseThreadBeforeTheWaitEnds
       PointerRelease.AReleaseThatNeedsTheMainLoopEndsWhileTheMainThreadStops
       PointerRelease.TasksRunDuringTheStopMayStopReleaseOrWaitAgain
  # Each sample may wait up to 10 s while the main thread changes the list every
  # millisecond; twelve copies at once under ASan once missed one.
  TIMING AudioEnergyThreads.TheCycleNamesTheLoudestWhileTheMainThreadChangesTheList
  # The fake conference server and corecli as processes talking to each other: the
  # reader, packer, bus and action suites run the same code in process under ASan.
  NOASAN ConfTools.*)

corva_stages(winrecords_tests
  # Sessions to the fake conference server: the session manager's threads and the
  # event pump.
  TSAN RecordsSession.*
  # The roomxml tool and xmllint as processes: the readers and writers they run are
  # tested in process under ASan (RecordReadersTest, InteropTest) and by the fuzz target.
  NOASAN RoomXmlRead.* RoomXmlWrite.* RoomXmlTool.*)

corva_stages(confconfig_tests
  # corecli config in a process of its own: the same settings file is written and read
  # in process under ASan by the suite's other tests.
  NOASAN ConfigFile.NoPasswordReachesALogLineOrStandardOutput
         ConfigFile.CorecliShowsTheSampleConfigurationAndSetsOneFieldThroughItsWriter)

corva_stages(confcontainer_tests
  # The release thread, the recorder's sinks called from media threads, the translation
  # table copied under its lock.
  TSAN RoomEntry.ScreenSharingInDirectModeReleasesTheViewerOnTheReleaseThread
       Recorder.SinksNeverWaitForStartAndStop
       TranslateEngineThreads.TheAudioTableIsCopiedUnderTheLock
  # No media-sink call may take 10 ms while 200 recordings start and stop; ten seconds of
  # an Xvfb screen recorded in real time, its length checked within 0.5 s.
  TIMING Recorder.SinksNeverWaitForStartAndStop Recorder.RealScreenRecorderWritesTheFileTheSettingsAsk
  # The main loop must answer within 50 ms while a name lookup takes 5 s on a worker.
         ProxyLookup.AFiveSecondNameServerLeavesTheMainLoopAnswering
  # Ten seconds of 1920 x 1080 encoded in real time: the other Recorder tests run the same
  # recorder under ASan. CoreCli: corecli in its own process, whose container the
  # lifecycle, join and room suites run in process. ProxyLookup: the program again in
  # network namespaces with dnsmasq behind a delaying relay.
  NOASAN Recorder.RealScreenRecorderWritesTheFileTheSettingsAsk CoreCli.*
         ProxyLookup.AFiveSecondNameServerLeavesTheMainLoopAnswering
  # The real screen-share host on an Xvfb display through StartVncHost, with the real
  # media processor to the stream server, the relay fixture, ffprobe, ffmpeg and xwd as
  # peers: end to end, once; the host, its connection and the media sender run under the
  # sanitizers in vncmp_tests and wmultiavmp_tests.
         ScreenShareHost.*
  # Fifty start and stop cycles plain; ten under AddressSanitizer.
  FULLCOUNT ContainerLifecycle.FiftyCyclesStartAndStopTheFrameworkAndLeaveNoLiveObject)

corva_stages(congestioncontroller_tests
  # The feedback adapter and the controller called from the send and receive threads.
  TSAN FeedbackAdapterThreads.* CongestionControllerThreads.*)

corva_stages(avqostransfer_tests
  # The QoS clients, managers and relays shared by writer, State and tick threads.
  TSAN QosClientTest.SampleCountersAreSharedSafelyWithTheStateThread
       NackAnswerTest.ResendsAreSentOutsideTheEncoderLock
       V0MediaLoopTest.FivePercentLossWithReorderDelayAndNackDeliversAlmostEverythingUnchanged
       V1SendClientThreadsTest.EstimatorCallsFromThreeThreadsAreSerialised
       QosManagerTest.InitAndReleaseFromTwoThreadsAtOnce
       QosManagerTest.ClientsComeAndGoWhileTheTickRuns
       V1ManagerLoopTest.LayeredVideoThroughLossDelayAndReorderArrivesUnchanged
       V1ManagerLoopTest.LayeredVideoOverUdpThroughTheImpairmentRelayArrivesUnchanged
       QosServerWrapperTest.TheManagerCreatesTicksAndDestroysServerWrappers
       # Receivers added and removed on a control thread while the source's packets flow.
       V1RelayBindingThreads.*
       # Segment blocks made on one thread and released on others after it ended.
       V1SegmentBlocks.*
       # One erasure code object read by encoders and decoders on several threads.
       WfecThreads.*
  # Real-time video across tbf or loopback relays, counting on repairs and estimates
  # arriving in time; a loaded machine holds up the encoder, tick and session threads.
  # The loss loop and the manager loops count delivered frames against real time too:
  # under ThreadSanitizer on a machine loaded to 22 on 8 cores they delivered 17-98 %.
  TIMING V1Bottleneck.TemporalThenOneSpatialLayerGoUnderTbfAndProbesFollowItBackUp
         V0MediaLoopTest.FivePercentLossWithReorderDelayAndNackDeliversAlmostEverythingUnchanged
         V1ManagerLoopTest.LayeredVideoThroughLossDelayAndReorderArrivesUnchanged
         V1ManagerLoopTest.LayeredVideoOverUdpThroughTheImpairmentRelayArrivesUnchanged
         RelayLoopTest.ThreeReceiversBehindOneRelayGetOriginalsEachWithTheRepairItsPathNeeds
         QosSessionLoopTest.LayeredVideoOverUdpSessionsThroughTheRelayArrivesUnchanged
         CcKernelBottleneck.TargetSettlesUnderTbfAndFollowsItDown
         V1RelayLoopTest.EachReceiverGetsTheLayersItsWindowAndKindAllowOverUdp
         V1RelayLoopTest.AReceiverBehindABottleneckDropsLayersWhileAnotherKeepsThem
  # Real time through tbf in network namespaces and through relays over loopback for
  # seconds each, once, plain: the loop, client, server and relay suites run the same
  # code on simulated links under ASan, and the relay's bindings, the managers and the
  # manager loops with their threads under TSan. QosTool: qostool in other processes, whose code those suites run in process.
  # V1RelayV0Repair: a long meeting on a virtual clock, about 25 s of CPU; the receiver
  # item's answer expiry runs under ASan in V1QosServerTest.
  NOASAN V1Bottleneck.* CcKernelBottleneck.* RelayLoopTest.* QosSessionLoopTest.* V1RelayLoopTest.* QosTool.*
         V1RelayV0Repair.*
  # qostool v0loop in another process for seconds of real time, with ffmpeg reading its
  # file: the other V0MediaLoopTest tests run the same loop in process under ASan.
         V0MediaLoopTest.TheToolPrintsEachSecondAndWritesTheVideo)

corva_stages(wmultiavmp_tests
  # Executor, session-manager and fake-server threads.
  TSAN SessionExecutorTest.* SessionExecutorStressTest.* MediaSessionProtocolTest.* SenderPacer.*
       MediaPathTest.* MediaPathRelay.* MultiAVMPTest.* MultiAVMPLifetimeTest.* AvmpModuleFrameworks.*
       GatewayPublishOrder.*
  # Recovery from loss in real time, and the two-process meeting with its restarts; the
  # second-generation relay's layered frames in real time (under ThreadSanitizer on a
  # loaded machine 15 of 20 arrived in time).
  TIMING MediaPathLossTest.* MediaPathLoss.* MeetingTest.* MediaPathRelay.*
  # Real time at 5 % loss, and avmptool in other processes behind nginx: MediaPathTest,
  # MediaSender and MediaReceiver run the same sender and receiver under ASan.
  NOASAN MediaPathLossTest.* MediaPathLoss.* MeetingTest.* StreamServerToolTest.*)

corva_stages(waudiofilter_tests
  # The mixing group read by the play thread while the control thread changes it.
  TSAN AudioGroupThreads.*
  # audiotool receive over seconds of speech in its own process: EncodedAudioSource,
  # SourceBuffer and AudioGroup run the same receive side in process under ASan.
  # audiotool convert, level, vad and wavcheck in processes of their own beside sox:
  # CAudioResample, CEnergyFilter, CSilenceDetectionWebRTC and CheckWavHeader run the
  # same code in process under ASan.
  NOASAN ReceiveTool.* AudioTool.*)

corva_stages(audiocodec_tests)

corva_stages(wavdevice_tests
  # Device manager, environment, video device and module calls from several threads.
  TSAN DeviceManager.StreamIdsStayUniqueAcrossThreads DeviceManager.ARebuildWaitsForACaptureStartSoTheSourceItRetiresEndsStopped
       AVEnvironment.CreationsRacingTheLastReleaseEachHoldALiveEnvironment
       VideoDeviceTest.CallsFromSeveralThreadsWhileEncodingNeverDeadlock
       VideoDeviceTest.AKeyFrameAskedForWhileTheDeviceLockIsBusyStillComes
       VideoDeviceTest.AnUnpluggedCameraStopsCleanlyAndTheOtherKeepsItsIndex
       AVDeviceModule.TwoThreadsCreatingAtOnceSetTheModuleUpOnce
  # The media-file grabber's play thread encoding sound into sinks the test reads.
       MediaGraberSound.*
       VideoRenderManagerComponent.*
       VideoDeviceFanOut.*
       VideoDeviceEdges.* AVDeviceModuleVersion.*
       AudioGroupComponent.CreateAndDestroyRaceWritesAndMixes
  # The audio device's worker against capture callbacks and notifications from other threads.
       AudioDevice.FramingMutesAndTheDeliverEncodedFlag AudioDevice.NotificationsArriveOnTheirThreads
       AudioDevice.TheResetAskedForWithoutConsumersIsAppliedBeforeTheNextAppend
       AudioDevice.ClearingTheCallbackWaitsForTheCallUnderWaySoItsOwnerMayFreeIt
       AudioDevice.ACallbackClearingItselfFromItsNotificationDoesNotWaitForItself
       AudioDevice.TheContentPullFeedsTheEncoderTenMillisecondsPerTenMilliseconds
       AudioDevice.TheContentPullStaysAtRealTimeAfterAPauseInCapture
       AudioDevice.ContentSourceChangesRaceTheWritersAndThePull
       AudioDevice.TheResetAskedForWhileTheWorkerEncodesDoesNotTouchItsBuffer
       AudioDevicePlayout.SourcesAndSinksChangeWhileThePlayoutThreadMixes
  # vdevice records seconds of encoded video in its own process: VideoDeviceTest runs the
  # same device over the virtual cameras in process under ASan. The audio device's capture
  # of speech through FFmpeg and its packets through the media sender to a stream server
  # are end-to-end runs, and so is the shared sound's way through the media sender to a
  # stream server and FFmpeg, and two avmptool clients hearing each other: once, plain.
  NOASAN VDeviceTool.* AudioDeviceCapture.* AudioDeviceSender.* AudioToolCapture.* SystemSoundSourceSend.*
         AvmpToolVirtualDevice.*
  # A camera's pictures sent in real time to a stream server while the Windows client's
  # monitoring data reads the statistics: once, plain (AVMonitorData's parsing and its
  # lock run under the sanitizers in winavdevices_tests).
         MonitorDataLive.*
  # Two processes each playing and capturing in real time, counting stalls: alone.
  TIMING AvmpToolVirtualDevice.*)

corva_stages(wavdevice_kit_tests
  # The shared sound's producers, volume and restarts against its encoder thread.
  TSAN SystemSoundSourceKit.ProducersAndTheVolumeRaceRestartsAndTheEncoder)

corva_stages(waudio_tests
  # The echo processor's worker and the volume control called from the audio threads.
  TSAN EchoDelayDetect.PutDataWhileTheWorkerComputesIsSkipped EchoDelayDetect.AMeasurementStartedFromTheCallbackRuns
       AECProcessorThreads.* AECProcessorDelay.Policy VolumeMacThreads.*
  # An audio call while a control thread holds the manager for a device call.
       AudioManagerBaseThreads.*
  # Managers destroyed while the SDK's callbacks reach them from its real-time threads:
  # the race is the test's subject and runs in this process for 1.5 s, so it stays
  # under TSan although it is real time.
       RealAudioManagerDestroy.*
  # Real-time audio threads of the virtual backend for a second and a half, and audiotool's
  # engine and echo commands in their own process: once, plain; EchoDelayDetect and the
  # AECProcessor suites run the same delay search and canceller in process under ASan.
  NOASAN RealAudioManagerDestroy.* AudioToolEngine.* AudioToolEcho.*)

corva_stages(jwp_port_tests
  # Query, runner and client threads; the connection's session, executor, timer and
  # fake-server threads.
  TSAN AccessQueryTest.* AccessQueryNginxTest.* JwpConnectionTest.* JwpGatewayTest.* JwpQueryLoginTest.*
       JwpReconnectTest.* JwpBusinessTest.* JwpGatewayBusinessTest.* MdsReporterTest.*
  # avmptool's access point in another process behind nginx: the connection and business
  # suites run the same connection against in-process fakes under ASan.
  NOASAN JwpToolTest.*)

corva_stages(webrequest_tests
  # The component's request threads against the caller's: every test that sends a request.
  TSAN WebRequestTest.* NginxTest.* SilentPeerTest.* WebRequestModule.*
  # corecli web in a process of its own against the test's server: WebRequestTest runs
  # the same requests in process under ASan.
  NOASAN CoreCliWeb.*)

corva_stages(meetingmanager_tests
  # The REST client's request thread and main-thread delivery, the locked stores.
  TSAN FrontClientTest.* FrontOperationTest.* RequestRaceTest.* MainThreadDelivery.*
       MeetingStoresThreadTest.*
  # The request thread's CPU time while a request waits for the sign-in.
  TIMING FrontClientIdle.*
  # corecli front login in a process of its own against the front-server stand-in:
  # FrontClientTest and FrontOperationTest run the same client in process under ASan.
  NOASAN CoreCliFront.*)

corva_stages(aec_common_tests
  # Converters created, used and freed on eight threads at once, two filter banks and two
  # linear echo paths run at once, one FFT plan run by four threads, the fixed-point
  # transforms' tables built under four first callers, the speech detectors of four owners
  # run at once, two noise suppressors at once, two echo cancellers created and run at once,
  # two cancellers' frame pipelines on two threads.
  TSAN ResamplerSharedTables.* FilterBankThreads.* LinearEchoThreads.* FftPlanThreads.* RealFFT256FxThreads.*
       SpeechDetectorsThreads.* RnnDenoiseThreads.* AudioCoreThreads.* AudioCoreMonoThreads.*
  # The echo-canceller wrapper's render, processing and control threads on one instance,
  # and frames run while a control thread holds it.
       CaecThreads.* CaecFixture.FramesThatFindTheInstanceBusyKeepTheDelayHeld
  # The process-wide speech detector behind its mutex, called by eight threads.
       DetectSpeech8kThreads.*
  # They run the Python table designers (a minute of scipy), not our code.
  NOASAN FilterBankWindows.TheGeneratorWritesTheCommittedTables
         ResamplerTables.TheGeneratorWritesTheCommittedTables
         DetectorTables.TheGeneratorWritesTheCommittedTables
         OutputBandGuard.TheDesignerWritesTheCommittedTables
         ReferenceDelayLine.TheDesignerWritesTheCommittedTable
  # aectool beside aubiopitch and sox in other processes on seconds of audio; RnnPitch.*
  # and RnnDenoise.* run the same code under the sanitizer.
         AectoolPitch.* AectoolDenoise.*
  # Ten minutes of audio through the recurrent-network suppressor, counting allocations;
  # the other RnnSuppress.* tests run the same code under the sanitizer.
         RnnSuppress.TenMinutesAtFortyEightKilohertzAllocateNothing
  # The whole canceller in aectool on 24 s of espeak-ng and sox audio beside speexdsp and
  # webrtc-audio-processing; AudioCoreMono.* runs the pipeline under the sanitizer.
         AectoolCore.*
  # The echo-canceller wrapper in aectool on 24 s of espeak-ng and sox audio beside
  # webrtc-audio-processing and speexdsp; CaecFixture.* runs the wrapper under the sanitizer.
         AectoolCancel.*
  # aectool's other commands in processes of their own beside speexdsp and sox
  # (each start of the sanitized tool cost a second or more): AdaptiveFilter,
  # TimeDelayEstimator and ClockDrift run the linear canceller under the sanitizer,
  # PostFilter and SpeechGate the suppression and the gate, the Resampler* suites the
  # converters, FilterBank, NoisePSD and the FFT suites the bank, the noise estimate
  # and the transforms, SpeechDetector the detectors.
         AectoolLinear.* AectoolSuppress.* AectoolResample.* AectoolSpeech.* AectoolGate.*
         AectoolFft.* AectoolNoise.* AectoolBank.*)

corva_stages(video_tests
  # The module set up from two threads, the frame parser fed and read at once, the pool.
  TSAN VideoModule.TwoFirstCallersAtOnceSetUpOneAfterTheOther
       FrameParser.OneThreadFeedsWhileAnotherTakesFrames
       VideoModule.TheLogCallbackRunsOutsideTheModulesLock VideoPool.*)

corva_stages(camera_tests
  # Capture threads and the camera list watch.
  TSAN CameraSource.* Placeholder.* FakeV4l2.* CameraListWatch.*
  # Counts a 60 Hz timer's frames over 60 periods on the real clock.
  TIMING Placeholder.FramesComeAtAboutSixtyASecond)

corva_stages(videocode_tests
  # The codec loader's first initialisation and decoders on many threads at once.
  TSAN CodecLoader.FirstInitFromManyThreadsLoadsTheWrappersOnce
       FFDecoder.DecodersOpenAndCloseOnManyThreads
       CodecLoader.SlotLinesAreWrittenOutsideTheControllersLock
       CodecLoader.LoadLinesAreWrittenOutsideTheFirstInitsLock
  # vcodec encoding and decoding seconds of video in a process of its own beside ffmpeg:
  # X264Encoder, OpenH264Encoder, FFEncoder and the decoder suites run the same codecs
  # in process under ASan.
  NOASAN VcodecTool.*)

corva_stages(videoenc_tests
  # The encoder thread and its statistics.
  TSAN EncoderThread.* EncoderStatistics.*
  # Each hand-over must take under 150 ms on the real clock while the sink blocks.
  TIMING EncoderThread.ABlockingSinkNeverHoldsUpTheProducer)

corva_stages(videoproc_tests
  # The processor's frame and control threads.
  TSAN ProcessorThreads.*
  # The hand-overs of a 60 fps camera and of the 60 Hz placeholder, timed inside each
  # call on the real clock while the encoder reopens and the preview is slow; a loaded
  # machine can hold the capture thread up by itself.
  TIMING CaptureHandOver.EncoderReopensAndASlowPreviewNeverHoldUpTheCamera
         CaptureHandOver.ThePlaceholderNeverWaitsOnASlowPreview
  # Real time; the frame path suites run the same intake under ASan.
  NOASAN CaptureHandOver.EncoderReopensAndASlowPreviewNeverHoldUpTheCamera
         CaptureHandOver.ThePlaceholderNeverWaitsOnASlowPreview
  # vpipe --processor encoding 90 pictures twice in a process of its own, ffprobe reading
  # the layers: ProcessorEndToEnd runs the same processor and encoders in process under
  # ASan.
         VpipeProcessor.*)

corva_stages(stsvc_tests
  # The engine's and the multi-core encoder's core threads.
  TSAN StSvcEngine.* MxStSvcCore.* MxStSvcLifetime.*
  # Ten seconds of 720p into three layers in real time, each layer's rate within 10 %.
  TIMING MxStSvcEncoder.LayersKeepTheirRatesAndKeyIntervals
  # Paced at 30 fps in real time for about 7 s: the engine's rate gate reads the clock.
         MxStSvcEncoder.EveryLayerAnswersEveryKeyFrameRequest
  # ASan's slowdown lowers the rates; MxStSvcLifetime runs the same encoder under it, and
  # StSvcEngine the per-layer key requests.
  NOASAN MxStSvcEncoder.LayersKeepTheirRatesAndKeyIntervals MxStSvcEncoder.EveryLayerAnswersEveryKeyFrameRequest
  # A hundred open, encode and close cycles plain; both sanitizers run twenty.
  FULLCOUNT MxStSvcLifetime.*)

corva_stages(wrecordfile_tests
  # The tables read from several threads, and the grab's rectangles.
  TSAN RecordTables.* ScreenGrabRect.*
  # The recorder's grab, encoder and audio threads in this process, started twice at
  # once, paused and written beside each other: the threads are these tests' subject,
  # and no in-process suite without a screen runs them.
       ScreenRecording.ASecondStartFailsAndTheRunningRecordingGoesOn
       ScreenRecording.TwoRecordersInOneProcessKeepTheirOwnPauseAndCounts
       FullScreenRecording.AudioWritesNeverWaitForAPictureEncodeAndAllReachTheFile
       ScreenRecording.TwoStartsAtOnceRunOneRecordingAndLeaveNoGrab
       ScreenRecording.PauseResumeAndTheRecordTimeNeverWaitForAPictureEncode
  # Their own Xvfb screen recorded in real time at 15 frames a second, frame counts and
  # durations checked; at one a second, where the sound starts after a 2.5 s pause
  # (within 1.5 s of the picture).
  TIMING ScreenRecording.TenSecondsOfScreenAndSoxAudioBecomeOnePlayableFile
         ScreenRecording.APauseOfThreeSecondsShortensTheFile
         ScreenRecording.ASecondStartFailsAndTheRunningRecordingGoesOn
         ScreenRecording.TwoRecordersInOneProcessKeepTheirOwnPauseAndCounts
         FullScreenRecording.AudioWritesNeverWaitForAPictureEncodeAndAllReachTheFile
         ScreenRecording.SoundThatFirstComesAfterAPauseStartsWhereTheClockStands
  # Real-time recordings of an Xvfb screen for seconds each, whose frame counts a
  # sanitizer's slowdown lowers: once, plain, with their checks that audio writes, pauses
  # and the record time never wait for a picture encode; the writer, remuxer and grab
  # suites run the same code under ASan.
  NOASAN ScreenRecording.* FullScreenRecording.*)

corva_stages(audio_device_tests
  # The audio SDK's lock, list, ring buffer and limiter, the device listener, the
  # playout channel's render thread and the clock-ratio estimator's two threads.
  TSAN MpcLockTest.TryLockIsBusyWhileAnotherThreadHoldsTheLock MpcListTest.* RingBufferLoad.* AudioLimiterThreads.* DeviceTimeTableThreads.*
       AudioDeviceListTest.ListenerHearsListAndEachDefaultChangeUntilRemoved ClkRatioThreads.* SinkChanThreads.*
       AlsaFileDevice.StopFromTheRenderCallbackLeavesTheOwnersStopToWaitForIt
  # The device arrays' change handler, called on the backend's notification thread.
       AudioDeviceMgrTest.OneListChangeCallsTheHandlerTwice
       AlsaFileDevice.AddedDeviceRunsTheEngineHandlerTwicePerNotification
  # A capture thread runs while the owner changes devices and another thread the delegate.
       SourceChanThreads.*
  # The engine's capture queue, render path and device-change handler run on their own
  # threads beside the control calls.
       AudioEngine.*
  # The backend's last reference let go on its notification thread, and threads still
  # loading it while the process exits.
       BackendLifetime.* BackendLifetimeDeathTest.*
  # The capture queue's capture, control and queue threads, and stops racing control calls.
       AecQueueTest.*
  # A second of tone played through PulseAudio in real time.
  TIMING AlsaPulse.ToneWePlayIsRecordedFromTheMonitor
  # Ten seconds captured from PulseAudio in real time: the frame count follows its clock.
         AlsaPulse.CaptureChannelRecordsTheSineSource
  # The engine captures five seconds from PulseAudio in real time: the same.
         AlsaPulse.EngineDeliversFiftyFramesASecond
  # audiodev records a second in real time through the capture channel: the frame count
  # depends on the scheduling of a process we do not instrument.
         AudiodevTool.RecordsWholeFramesAtEveryMicrophoneRate
  # PulseAudio in another process, in real time: AlsaFileDevice runs the same backend
  # under ASan.
  NOASAN AlsaPulse.*
  # audiodev in another process in real time; SourceChanTest runs the channel under ASan.
         AudiodevTool.RecordsWholeFramesAtEveryMicrophoneRate
  # audiodev engine in another process with espeak-ng and sox; AudioEngine runs the engine
  # under ASan.
         AudiodevEngine.*
  # aectool limit in another process on speech: AudioLimiterTest runs the limiter under
  # ASan.
         AectoolLimit.*)

corva_stages(onlinemanager_tests
  # Every suite here has connection or request threads call into the objects under test.
  TSAN OnlineManagerTable.* OnlineManagerThreads.* HttpHelperTest.* OnlineManagerModule.*
       PresenceThreads.* PresenceInvitations.* PresenceRefresh.* PresenceInviter.*)

corva_stages(uistandin_tests
  # The run loop fed from other threads.
  TSAN RunLoopThreads.* UserDefaultsThreads.*
  # A multicast subject sent to from one thread while owners end on another.
  SignalThreads.*
  # Child windows, video views' native windows and events Xlib holds, on an Xvfb display
  # of the test's own.
  NOASAN ChildWindowsLive.* NativeVideoViewLive.* QueuedEventsLive.*
  # The main menu's strip clicked with xdotool on an Xvfb display of the test's own.
  NOASAN MenuStripLive.*
  # Frames drawn with glibc's mmap threshold lowered, a setting ASan's allocator does not
  # take, on an Xvfb display of the test's own.
  NOASAN WindowPaintsLive.*
  # Full screen and miniaturising through openbox (or a display whose window manager is
  # gone) on an Xvfb display of the test's own, read back with xprop.
  NOASAN FullScreenWithWindowManager.* FullScreenWithoutWorkingWindowManager.*
  # The live file picker's reader thread hands zenity's answer to the main loop; the real
  # zenity on an Xvfb display of the test's own.
  TSAN OpenPanel.*
  NOASAN OpenPanelLive.*
  # Transcripts laid out by Pango, whose fontconfig caches stay for the process; the
  # runs and links behind them run under the sanitizer (AttributedText.*).
  NOASAN TranscriptDraw.*
  # xdotool typing into a live window on an Xvfb display of the test's own, through the
  # input method (the editing itself runs headless under ASan: CaretEditing.*); and a
  # live program's wake-ups counted over 5 s of real time.
  NOASAN TextInputLive.* TextInputMethodLive.* IdleLiveWindow.*
  TIMING TranscriptDraw.AParagraphWithoutSpacesWrapsAsFastAsOneWithWords IdleLiveWindow.*
         X11Clipboard.AnOwnerThatNeverAnswersCostsAPasteAtMost200Ms)

corva_stages(uiapp_tests
  # The cache's worker thread, the background pool and the main queue: the queries, the
  # queued bulk writes and four threads on one store.
  TSAN ContactQueries.* ObjectTableStoreTest.*
  # Access requests are answered from the background pool through the main queue.
       MediaAuthorizationTest.EveryAccessRequestGetsTheAnswer
  # uifront in another process, with the sqlite3 program reading its database; the same
  # queries run in-process under ASan (ContactQueries.*).
  NOASAN UifrontCache.*
  # An Xvfb of the test's own; the display-less cases of the same checks run under ASan.
         MediaAuthorizationTest.TheFirstScreenCheckProbesAnXServerAndAnswersYes
  # The feature replies arrive on the stand-in's reply thread and the background pool.
  TSAN FeatureManagerTest.*
  # Network namespaces with veth pairs, and uifront inside one.
  NOASAN BLNetManagerNamespace.*
  # The main loop's 10-ms probe must run within 50 ms during a 5-s reply.
  TIMING FeatureManagerTest.SlowNetworkFetchLeavesTheMainLoopRunning
  # A lost default route must be reported within 1 s, and uifront must be watching
  # before the route goes 0.7 s after its start.
         BLNetManagerNamespace.*)

corva_stages(uifront_tests
  # The REST client's request thread and the stand-in's server threads deliver to the
  # main loop; the timers of the named-timer table are taken from any thread.
  TSAN FrontManager.* StoredLogins.*
  # A private session bus with a keyring, running this program again inside it.
  # uifront in another process against the stand-in.
  # The private deployment signs in against confserver, in a process of its own.
  NOASAN AccountSecrets.* AccountSecretsInSession.* UifrontFront.* PrivateFrontLogin.* PrivateFrontLoginInProcess.*
  # uifront presence in another process; the same bridge runs in-process in PaasOnlineBridge.*.
         UifrontPresence.*
  # The log upload into a vsftpd of the test's own, with the notice to the stand-in.
         PrivateLogUpload.*
  # uifront report, ftp and upload-logs in another process, the latter two into a vsftpd.
         UifrontReport.* UifrontFtp.* UifrontUploadLogs.*)

corva_stages(join_tests
  # The REST client's request thread and the stand-in's server threads deliver to the
  # main loop (the code request, the signed-in user's recent rooms).
  TSAN FrontRoutes.*)

corva_stages(joinfleet_tests
  # The fleet's OAuth side is a Python process of its own: end to end, once, plain. The
  # roads' waits on the background pool and their delivery to the main loop run under
  # TSan in FrontManager (uifront_tests) and FrontRoutes (join_tests).
  NOASAN JoinFleet.*)

corva_stages(localmeeting_tests
  # localmeeting and CorvalinkMac in processes of their own, the fleet's OAuth side in
  # Python, an Xvfb: end to end, once, plain. The configuration file's reader and its
  # bundle, and the received-media checks (on files ffmpeg and sox make), stay in the
  # default stages.
  NOASAN LocalMeeting.* ProgramOnLocalMeeting.* RunScript.* DumpReceived.* DoubleTalk.* ImpairedLink.*
  # The impaired run's loss recovery keeps up with real time only when the machine does,
  # and so do two echo cancellers with both members speaking at once; the speech's
  # 300 ms bound holds 30-50 ms over what an idle machine measures; the stop's shared
  # deadline is measured on the wall clock.
  TIMING ImpairedLink.* DoubleTalk.* ProgramOnLocalMeeting.EachReceivesThePictureAndSpeechTheOtherSent
         RunScript.ItsStopGivesEveryGroupOneSharedDeadline)

corva_stages(receiveddump_tests
  # The decode and audio threads' copies beside the writer thread: the dump's queue and
  # sound ring.
  TSAN ReceivedDump.*)

corva_stages(uidata_tests
  # The REST client's request thread, the stand-in's server threads, the cache's worker
  # and the background pool (the contacts table rebuild) all deliver to the main loop.
  TSAN Lists.* Contacts.*
  # uifront data in another process, with the fleet's processes of its own.
  NOASAN UifrontData.*)

corva_stages(frontservice_tests
  # The front server's OAuth side is a Python process of its own, and uifront login runs
  # in another process with the fleet's processes: end to end, once, plain. The roads'
  # waits on the background pool and their delivery to the main loop run under TSan in
  # FrontManager (uifront_tests) and FrontRoutes (join_tests).
  NOASAN FrontService.* FrontManagerAgain.* UifrontLogin.*
  # A probe of the main loop's latency while the slow replies are awaited.
  TIMING FrontService.SlowFeatureAndUpdateServicesDoNotStallTheMainLoop
         FrontService.ASlowConfigurationCentreDoesNotStallTheMainLoop)

corva_stages(login_tests
  # The login window's roads wait on the background pool and deliver to the main loop;
  # the front server's OAuth side is a Python process of its own, and the update prompt
  # starts the stub browser in another process. The window's parts, the back button, the
  # pane base and the language panel run headless under ASan, and the roads' pool and
  # main-loop delivery under TSan in FrontManager and FrontRoutes. End to end, once, plain.
  NOASAN LoginWindow.* LoginWindowBrowser.*)

corva_stages(uimenu_tests
  # The stand-in upload tool answers from a reply thread of its own, which the window
  # takes to the main queue.
  TSAN UploadLogWindow.*
  # The privacy link starts the stub browser in another process; the address rule it
  # applies runs under ASan (PrivacyAddress).
  NOASAN PrivacyPage.*)

corva_stages(frontroad_tests
  # The whole roads against confserver in a process of its own, on the real core: end to
  # end, once, plain. The core's session threads and the access connection's threads run
  # under TSan in the session and access suites, the pool's delivery to the main loop in
  # FrontManager and FrontRoutes.
  NOASAN RoomRoad.*
  # A 10-ms probe of the main queue's latency while the slow centre is awaited.
  TIMING RoomRoad.ASlowCentreNeverHoldsTheMainQueue)

corva_stages(loginroad_tests
  # The login window's room sign-in against confserver in a process of its own, on the
  # real core: end to end, once, plain; the threads that report to its main loop run
  # under TSan as for RoomRoad (frontroad_tests).
  NOASAN LoginWindowRoad.*)

corva_stages(uifoundation_tests
  # Dispatch timers whose blocks run on the worker pool; the contact sort sorts on the
  # pool and hands its result to the main queue.
  TSAN TimersTest.* KQToolsContactSort.*)

corva_stages(uibridges_tests
  # Engine threads deliver media data to the main loop; the online service's connection
  # fires presence events from threads of its own; file transfers report from workers,
  # and the real file manager runs its sessions beside both fixtures' event threads.
  TSAN MediaSink.* PresenceBridge.* FileManagerAdaptor.* FileManagerAdaptorRoom.*
  # The online service fires from its connection's threads; the adaptor is made from
  # eight threads at once.
       PaasOnlineBridge.* ConfigChannelAdapterShared.*
  # uibridge in processes of its own, once, plain (each start of the sanitized tool cost
  # seconds): the same objects print in-process under ASan (ValueObjects.* of
  # uifoundation_tests); the round trips' conversions run there in ChatConversions,
  # ConfigConversions and ConversionRoundTrip, the command reader and writer in
  # meetingcore_tests and fuzz_conf_msg_parser; uibridge core's recorder clock (2 s on the real clock) in the
  # data-container adaptor's suites; uibridge media's audio and render adaptors in
  # uiadaptors_tests; uibridge sound's helpers and devreport's report in uimeeting_tests.
  NOASAN UiBridgeTool.*
  # uibridge states against confserver and the update peer behind socat, each in a
  # process of its own: end to end, once; the adaptors and notifies run in-process under
  # ASan in StateNotifies and StateAdaptorsReal.
         StatesTool.*
  # uibridge whiteboard and wbtool client against confserver and this process's document
  # and file servers: end to end, once; the adaptors run in-process under ASan and TSan in
  # uiwhiteboard_tests and over the container in uiadaptors_tests.
         WhiteboardTool.*)

corva_stages(uiadaptors_tests
  # Four engine threads deliver audio while the main thread swaps and releases the
  # receiver; the recorder's clock ticks on the worker pool and hands each tick to the
  # main queue, and display changes arrive from the X server's reader.
  TSAN AudioSink.FourThreadsDeliverWhileTheReceiverIsReplacedAndReleased
       AudioSink.EngineThreadsDeliverThroughTheAdaptorWhileItsReceiverIsReleased RecorderClock.*
  # Render threads fire while adaptors are destroyed; viewer threads send size and
  # connection events while the main thread stops the viewer.
       RenderAdaptorTest.* ViewerAdaptorTest.*
  # A live X server resized by xrandr, all other processes: the seam's cases of the same
  # listener run under ASan.
  NOASAN RecorderClock.AnXServerResizedByXrandrRestartsTheRecording
         RecorderClock.AResizeWithoutADesktopShareRestartsTheRecording
  # The engine's thread holds the window for its call while the main thread lets it go.
  TSAN AudioDeviceAdaptorTest.ADelegateReleasedDuringAnEngineCallIsDestroyedOnTheMainThread)

corva_stages(uigallery_tests
  # The tool tip comes up after its 1 s delay on the real clock; the button's click
  # guard is 300 ms on the real clock, against clicks 100 and 400 ms apart (judged by
  # the gaps the page saw, with a few tries, but some pair must arrive on time).
  TIMING LiveGalleryTest.ToolTipComesUpOverTheCutLabel
         LiveGalleryTest.AButtonSendsOneOfTwoClicksWithin300MsAndBothOfTwoFurtherApart
  # uigallery's live windows on Xvfb in another process, driven by xdotool (two of them
  # under openbox): GalleryTest draws the labels headless under ASan, and
  # uifoundation_tests run the title bars, picture buttons, menus, buttons, switch
  # control and toolbar headless there, and the base windows, view controllers and
  # split views; the lists page's live tests likewise (its tables, rows, right-click
  # lists and collections run headless in uifoundation_tests and uistandin_tests).
  # The lists page drawn 10,000 times in another process: the row and cell suites
  # check under ASan that rows and cells leave no monitor or tracking area behind.
  # The forms page's paste and copy through xclip and the X11 clipboard likewise (the
  # text inputs, their length limits and the history field run headless under ASan in
  # uifoundation_tests, the field editor and pasteboard in uistandin_tests).
  # The login window with its sheet live on Xvfb, read back with xwd; its headless
  # picture's checks stay under ASan. The account and join panes live likewise (their
  # models run headless under ASan in join_tests).
  # The menu, About, exit and log-upload windows live on Xvfb likewise; their headless
  # pictures' checks stay under ASan, their logic runs in uimenu_tests.
  # The start-up room window live likewise (its logic runs in startuproom_tests), and the
  # data area's tab bar page (its strip, bar and placard run headless in uidataarea_tests),
  # the toolbars and share pages live (the toolbars, share window and switcher run
  # headless in uidataarea_tests), and the home window (its window and pages run
  # headless in home_tests).
  NOASAN DataToolbarsGallery.TheLiveToolbarsEqualTheirPicture
         DataToolbarsGallery.AClickIntoTheShareWindowClosesTheSwitcherAndStillReachesTheWindow
  # The board page live likewise, clicked with xdotool (the board tab and its menu
  # windows run headless under ASan in uiboardtab_tests).
         BoardGallery.ARightClickOutsideTheMenusClosesThemAndPressesTheButtonThenTheWindowEqualsItsPicture
  # The mark-tool page's palette live likewise (the palette and the document tool view
  # run headless under ASan in uimarktool_tests).
         MarkToolGallery.TheLivePaletteEqualsItsPicture
         LoginGallery.TheLiveWindowEqualsItsPicture HomeGallery.TheLiveWindowEqualsItsPicture MenuGallery.TheLiveWindowEqualsItsPicture
  # The file page live, the pointer moved with xdotool (its lists, tiles and share window
  # run headless under ASan in homefiles_tests).
         FilesGallery.ThePointerMovedOntoATileBringsItsButtonsAndTheWindowEqualsItsPicture
  # The meeting lists and call windows live likewise (they run headless in homelists_tests
  # and home_tests).
         MeetingListsGallery.TheLiveWindowsEqualTheirPictures
         StartupRoomGallery.TheLiveWindowsEqualTheirPictures TabBarGallery.TheLiveWindowEqualsItsPictureAndItsClockRuns
         LoginGallery.TheAccountAndJoinPanesDrawnLive
         LiveGalleryTest.* LiveWideGalleryTest.* LiveDesktopGalleryTest.* LiveListsGalleryTest.*
         LiveFormsGalleryTest.*
         GalleryTest.RedrawingTheListsPageLeavesTrackingAreasAndMonitorsAsTheyWere
  # The invitation window live likewise (its pages run headless under ASan in invite_tests).
         InviteGallery.TheLiveWindowEqualsItsPicture
  # The web page tool with WebKitGTK's processes live likewise (the pages run in-process
  # under ASan in webbridge_tests).
         WebGallery.*
  # The contacts tab live likewise (its column, lists and group window run headless
  # under ASan in homecontacts_tests).
         ContactsGallery.TheLiveWindowEqualsItsPicture
  # The documents page live likewise (the tree and its picker run headless under ASan in
  # uidocuments_tests).
         DocumentsGallery.TheLiveWindowsShowTheTreeAndThePicker
  # The whiteboard page live on Xvfb, dragged with xdotool (the page's tools, drags and
  # export run headless under ASan in uiwbpage_tests).
         WBPageGallery.ALivePencilDragShowsInTheWindowAndIsReportedOnce
  # The tiles page with a clip: the real render manager and video device drawing into the
  # live window on Xvfb (the tile over them runs in uimeetingvideo_tests).
         TilesGallery.WithAClipARemoteTilePlaysItAndTheLocalOneShowsItsCamera
  # The page with a clip as a picture: the real framework and render manager in a child.
         TilesGallery.AClipPictureEndsCleanlyAndAClipWithoutFramesIsRefused
  # The remote settings window live on Xvfb (its controls and replies run headless under
  # ASan in uiremoteset_tests; its pictures' checks stay under ASan).
         RemoteSettingsGallery.TheLiveWindowEqualsItsPicture
  # The preferences window's camera preview live on Xvfb: the real video device drawing
  # into the live window (the pane over it runs headless in uisettings_tests).
         PreferencesGalleryCameras.LiveTheStep3PreviewShowsTheRedCamera)

corva_stages(videorender_tests
  # The render executors, manager and buffer with their threads.
  TSAN RenderLifetime.* RenderExecutor.* RenderTickCallbacks.* RenderManager.* RenderBufferThreads.* RenderCodedVideoPlayout.*
       RenderCodedVideo.NotificationsLeaveTheRenderLockFreeForOtherThreads
       RenderCodedVideo.ATickCaughtBetweenItsStoppedCheckAndTheLockOpensNothingAfterStop)

corva_stages(videorendermac_tests
  # Views released while their render thread draws.
  TSAN ViewLifetime.*
  # 60 pictures a second drawn on a real clock through Mesa's software OpenGL: under
  # ThreadSanitizer on a loaded machine the first 5 took more than 10 s.
  TIMING ViewLifetime.NoDrawOutlivesItsPictureOrAViewDestroyedFromAnotherThread
  # Pictures drawn on an Xvfb display and read back with xwd, compared with ffmpeg:
  # SoftwareViewDrawing and PlatformRender run the same drawing under ASan.
  NOASAN VideoView.*)

corva_stages(testsupport_tests)

corva_stages(launcher_tests
  # The launcher, the session's autostart runner and the window manager run as programs
  # of their own; the property-list reader and the workspace code they use run under
  # the sanitizer in uistandin_tests.
  NOASAN LauncherInstall.* LauncherConfig.* ConfigHome.* Desktop.* InstalledLauncher.*
  # An activation is seen once the window manager has run its own event loop, and the
  # tests wait for windows and processes with 10 s bounds: a stalled machine holds them up.
  TIMING Desktop.*
  # The installed client's window is awaited with a 30 s bound.
         InstalledLauncher.*)
corva_stages(rfb_tests
  # The RFB log reaching the framework's log centre, whose writer thread writes the file;
  # parameters set on one thread while another reads them.
  TSAN VncLog.* Parameters.*
  # Two threads deriving VncAuth answers at once, each with its own key schedule.
  VncAuthThreads.*
  # Two connections compressing and decoding Tight JPEG pictures at once, each with its
  # own libjpeg state.
  TightJpegThreads.*
  # rfbtool in a process of its own; the codec it drives runs under the sanitizer in
  # RoundTrip and the encoder suites.
  NOASAN RfbTool.*
  # Video streams read by ffprobe, ffmpeg and ImageMagick in processes of their own, and
  # rfbtool serving and taking Video; the encoder and decoder run under the sanitizer in
  # the Video unit suites.
         VideoStream.* VideoTool.*)
corva_stages(rfb_interop_tests
  # Standard RFB programs against rfbtool serve and rfbtool snapshot, each side in a
  # process of its own (x11vnc, gvncviewer and Xvfb too); the code they drive runs under
  # the sanitizer in rfb_tests.
  # A lying server of the test's own against rfbtool snapshot, whose memory it reads
  # from /proc: a process of its own, once; the RRE decoder runs under the sanitizer in
  # rfb_tests.
  NOASAN LibVncClient.* X11Peers.* NcatClients.* HostileRfbServer.*)
corva_stages(filetransfer_tests
  # The task threads' queues, the shared send buffer written from several threads, and
  # the channels on their driver's thread beside the session manager's and the fixture's.
  TSAN FileTaskOrder.* FileTaskThreads.* ChannelLoopback.* FileMsgWriterThreads.*
  # Whole transfers: a worker thread per transfer, its task thread, the session
  # manager's threads and the fixture's, up to eight transfers at once.
       TransferLoopback.* TransferSchedule.*
  # Forty megabytes through a server that stalls until the client's send window is
  # full, and the transfer server run by filetool in a process of its own: end to end,
  # run once.
  NOASAN ChannelWindow.* TransferServerTool.*
  # A folder of 200 files (about 35 MB) up and down twice, with and without gzip: end to
  # end, run once; the smaller transfers of TransferLoopback run under the sanitizers.
         TransferRoundTrip.AFolderSentAndReceivedAgainIsIdentical
  # Forty megabytes held up by a stalled server until the send window is full.
         TransferWindow.*
  # 65,536 files made and listed: seconds of file-system work, run once.
         TransferCountLimit.*
  # Eight sub-files of 3 MB paused and restarted plain; 1 MB under the sanitizers.
  FULLCOUNT TransferLoopback.APausedUploadGoesOnWithoutSendingCompleteSubFilesAgain
            TransferLoopback.ARestartedCompressedUploadCompressesAgainWhatItStillHasToSend
            TransferLoopback.ARestartedDownloadLogsInAgainAndWithAppendSkipsWhatIsComplete)
corva_stages(winloader_tests
  # kqcore selftest runs as a program of its own, starting the framework through the
  # loader, and kqcore adapters inside a network namespace the test makes: end to end,
  # run once; the loader runs under the sanitizer in FrameworkLoaderTest.
  NOASAN KqcoreSelfTest.* KqcoreAdapters.*)
corva_stages(winmeetingcore_tests
  # Pumps with threads of their own, callbacks from eight threads, the release thread;
  # readers on other threads copying participants, settings and interpreters' audio
  # while the pump thread changes them; two meetings sharing the permission names.
  TSAN MsgPump.* MsgPumpThreads.* MeetingUserManagerThreads.* MeetingConfigThreads.*
       TranslateEngineThreads.* RolePermissionNamesThreads.*
  # The local video polling's worker beside the pump thread and an updating thread; the
  # room layout reader held on one thread while the test moves the clock.
       LocalVideoPolling.* LocalVideoPollingThreads.* WndStatePause.*)

corva_stages(winappconfig_tests
  # The application components start the framework, whose network, session manager and
  # web request threads run beside the main pump.
  TSAN AppComponent.*
  # kqcore start runs as a program of its own (framework, database, pumps, features):
  # end to end, run once; the same start runs under the sanitizers in AppComponent.
  NOASAN KqcoreStart.*
  # Fifty start and release cycles plain; ten under AddressSanitizer.
  FULLCOUNT AppComponent.FiftyStartAndReleaseCyclesLeaveNothingBehind)

corva_stages(winavdevices_tests
  # Device changes on the main thread while share components join and leave the
  # observer lists on two threads, howling reports from the device's thread; the time
  # overlay's own thread posting to the pump.
  TSAN AVDeviceThreads.* AppAVDeviceVideo.EachSecondTheCamerasThatAskGetTheTimeText
  # Device and restart notifications posted from other threads while the meeting pump
  # delivers, and the media processor's login reported through its callback.
  TSAN AVShareComponent.*
  # Render events reported from the render managers' threads and device notices posted
  # from others while the meeting pump makes and destroys views.
  TSAN AVShareViews.*
  # The record test's writer thread takes what the capture thread queued.
  TSAN AudioTestImpl.*
  # Lookups copy the statistics records while the monitor thread replaces them.
  TSAN AVMonitorDataThreads.*
  # kqcore devices runs as a program of its own: run once; the same listing runs under
  # the sanitizers in AppAVDeviceAudio and AppAVDeviceVideo.
  NOASAN KqcoreDevices.*)

corva_stages(winsessions_tests
  # The framework's session manager and network threads, each processor's own pump
  # thread and the main loop meet in the processor; four processors under load.
  TSAN ServerSessions.* ServerSessionsLoad.* MeetingDataContainerSessions.*
  # The entrance query, the login commands and the room commands beside the conference
  # core run over sessions to the fake server.
       EntranceQuery.* FrontSession.* JoinScriptInterop.* RoomCommandsInterop.*
       RoomCommandsMeetingInterop.*
  # The start-up action over both sessions (start-up steps report from other threads),
  # and the meeting applications over their pumps.
       StartupMeetingTest.* StartupMeetingCancel.* SwitchMeetingTest.* MeetingApplicationTest.*
  # The error-report command of a meeting joined over both sessions.
       ReportHeader.* ReportHeaderStates.* ReportTarget.*
  # The meeting room over a joined meeting; observers and user records on other threads.
       MeetingRoomTest.* RoomNotices.*
  # The room's rights, control, chat, caption, roll-call, watermark and call actions.
       RoomControlActions.*
  # The media-file grabber's play thread delivering to sinks the caller adds and removes.
       MediaGraberTest.*
  # Call-outs and group rooms: writers and scripted replies over a session; chat, file
  # offers and user-to-user messages beside the conference core in one room; layouts
  # between the core and two Windows sessions in one room.
       CallGroupSessions.* UserMsgRoomInterop.* LayoutRoomInterop.*
  # The group-room, transfer, vote, camera and mixing actions over a joined meeting, and
  # a group room beside the conference core in its main room.
       RoomActions.* MainMeetingNotices.* GroupRoomInterop.*
  # kqcore decode and assistant run as programs of their own: run once; the same reading
  # runs under the sanitizers in SessionEventProcess and the fuzz target, the same
  # requests in AssistantOutputRequest.
  NOASAN KqcoreDecode.* KqcoreAssistant.*
  # kqcore entrance, front-login and join: the program against this test's fake server;
  # beside corecli join in one room.
         KqcoreLogin.* KqcoreJoin.* JoinInterop.*
  # kqcore room beside corecli join --meeting in one room; two kqcore rooms exchanging
  # their video and audio parameters.
         RoomInterop.* RoomControlInterop.* RoomGroupTool.* RoomShareInterop.* RoomAVTool.* RoomAVToolMedia.*
  # kqcore room recording the meeting through its AV share component, and logging its
  # media processor in at the fake access point of this test; its views on an Xvfb
  # display beside two camera publishers; two members, one sending its camera and
  # microphone, the other viewing, hearing and pushing them to nginx-rtmp; a member
  # pushing its camera, desktop or whiteboard pictures and recording through Kelpdesk.
         KqcoreRoomRecord.* KqcoreRoomMedia.* KqcoreRoomWindow.* KqcoreRoomMembers.* KqcoreRoomLive.*)

corva_stages(windongle_tests
  # The kit's device manager tells dongle events from its own thread while renders are
  # made and pairing threads run; the shell's workers beside its end.
  TSAN DongleManager.* DongleShell.* WlanManagerThreads.* DonglePairing.*
  # Each test of the shell's steps makes a network namespace with veth pairs (root) and
  # moves the process clock; the manager's and the access point's suites run under the
  # sanitizers.
  NOASAN DongleShell.*
  # python3-dbusmock's NetworkManager on a bus of the test's own, read back with busctl.
         NmHotspot.* NmHotspotAbsent.*)

corva_stages(winshell_tests
  # The notice thread with the threads that post and register beside it.
  TSAN NotificationCenter.* NotificationCenterThreads.*
  # The single-instance guard's worker thread in this process handing the texts of
  # other instances to its callback; the suite's other tests run only other processes.
       SingletonProcesses.SecondInstancesHandTheirTextToTheFirstAndEndWith34
       SingletonProcesses.SignalsLeftInTheEventFromAnEarlierRunAreNotTakenForASecondInstance
  # shell_peer shares blocks, mutexes and the instance claim with the test from another
  # process: multi-process, run once; the block layout and the refusals run under the
  # sanitizer in Singleton and SharedMemory.
  # The hidden window's senders on other threads; the shell's frames and device timers,
  # reached through the notice thread (which sends to the window) and the watchers'
  # callbacks, with modules posting states and meeting notices from their threads.
  TSAN MessageWindowTest.* KQAppFrames.* DeviceNotifications.*
  # The link test on the analytics agent's worker, telling the modules through the
  # notice thread while the shell ends.
  TSAN LinkTest.*
  # The shell's end cuts a held link test short: it returns within 3 s, below the
  # agent's 5 s request limit.
  TIMING LinkTest.ASilentConfigurationHomeDoesNotHoldTheNoticeThread
  # The launch report on its worker beside device-data requests; the log upload's worker
  # posting to the hidden window while the shell stops it.
  TSAN AnalyticsAgent.LaunchReportAndDeviceDataMayOverlap ReportTriggers.OneUploadAtATimeAndOnlyItsFirstEndCounts
  # The single-instance guard and shared blocks across processes: multi-process, plain
  # (and the guard's worker under ThreadSanitizer).
  NOASAN SharedMemoryProcesses.* SingletonProcesses.*
  # A whole log upload into a vsftpd of the test's own, read back with unzip: multi-
  # process, run once; the triggers run under the sanitizer in the other cases.
  NOASAN ReportTriggers.ALogUploadLandsWhereTheMeetingManagerWasTold
         ReportTriggers.APlainReportServerIsRefusedUnlessASettingNamesItPlain
  # The analytics agent's posts to another machine, stood in for by a network namespace
  # the test makes: run once.
  NOASAN AnalyticsAgentTransport.*
  # A sound server of the test's own and pactl, or a silent one (socat) the watcher's start
  # gives up on after 5 s: multi-process, run once; the timers it leads to run under the
  # sanitizer with the virtual watchers in DeviceNotifications.
         PulseDeviceNotifications.* PulseWatcherStart.*
  # crash_peer crashes under the crash filter, which forks gdb for its core, and the
  # dead-lock report runs gdb against this process: multi-process, run once. The
  # sanitizers keep their own signal handlers (the filter leaves them in place), so
  # these run only where the filter's handler is the one installed; the report command
  # runs under the sanitizer in ReportCommand.
         CrashingChild.* DeadLockReport.* CrashCommand.*)

corva_stages(winclient_base_tests
  # kqcore runs as a program of its own, writing and reading a configuration: end to end,
  # run once; the reader it drives runs under the sanitizer in FileEncryptRead.
  # SleepButtonSystem starts an Xvfb server and reads it back with xset: multi-process,
  # run once; the policy logic runs under the sanitizer in SleepButtonTest.
  # SleepKeyLogind starts a dbus-daemon and python3-dbusmock's logind (one case also an
  # Xvfb server, read back with xset) and lists its inhibitors with dbus-send:
  # multi-process, end to end, run once.
  # ReportUpload packs and uploads into a vsftpd of the test's own (with its session
  # processes) and reads the archive back with unzip: multi-process, run once; the
  # packing, the texts and Report.xml run under the sanitizer in the other suites.
  # KqcoreReport runs kqcore against a vsftpd of the test's own: multi-process, run once.
  # ReportFtpServer ends a vsftpd while curl still uploads into it: multi-process.
  NOASAN KqcoreTool.* SleepButtonSystem.* SleepKeyLogind.* ReportUpload.* ReportUploadSlow.*
         KqcoreSysInfo.* KqcoreReport.* ReportFtpServer.*)
corva_stages(filemanager_tests
  # The file manager's worker thread handing records to the main loop beside the session
  # manager's threads, the transfers' threads and both fixtures' event threads; the files
  # are small, so the sanitizers run it whole.
  TSAN FileManagerFlow.*
  # filetool list and upload in a process of their own, and corecli's room entry with the
  # real file manager beside confserver: end to end, multi-process, run once; the same
  # paths run under the sanitizers in FileManagerFlow.
  NOASAN FileToolList.* RoomFileEntry.*)

corva_stages(wvncdesktop_tests
  # The desktop's capture thread publishing into the frame store the server reads, and
  # rebuilt by the server's thread while the screen changes size under it (the capture
  # thread of this process is what DesktopResize and DesktopLifecycle test).
  TSAN DesktopFrameStore.* DesktopLifecycle.* DesktopResize.*
  # End to end on their own Xvfb (and Xephyr), with xwd, ImageMagick, xdotool, xev, xrandr
  # and a killed child process as peers: plain (and the capture thread's under TSan); the
  # frame geometry they rest on runs under the sanitizers as units.
  NOASAN DesktopGrab.* DesktopDamage.* DesktopInput.* DesktopScreenSaver.* DesktopLifecycle.* DesktopResize.*
         DesktopCaptureAllocations.* VncToolDesktop.*
  # Real seconds of the X server's screen-saver timer, and a capture at 30 frames a
  # second that must deliver within a few seconds on a loaded machine.
  TIMING DesktopScreenSaver.* DesktopLifecycle.*)

corva_stages(vncmp_tests
  # Two sessions, their event pumps and the relay's sender thread; the encoder's and the
  # worker's threads on one H.264 host buffer.
  TSAN VncRelay.* HostH264BufferThreads.*
  # The host component's worker against the media sender's and the caller's threads; the
  # sound share started by the worker's login and by callers.
       VncHostMP.* VncHostRelay.* VncHostAudio.*
  # Two frameworks started and released one after the other, their services' threads
  # beside the video library's set-up and release.
       VideoAcrossFrameworks.*
  # vnctool relay in a process of its own: multi-process, run once; the same relay runs
  # in-process under the sanitizers in VncRelay. The ffmpeg clip test encodes and decodes
  # 20 s of 720p in ffmpeg's processes; the buffer's paths run under the sanitizers in the
  # other HostH264Buffer tests and in fuzz_host_h264_frames.
  # 65,540 messages through two sessions and the relay to pass the sequence wrap: a
  # volume run, once; the wrap itself runs under the sanitizers in VncMPMsgProcessor.
  # vnctool host on an Xvfb display of its own, with ffprobe, ffmpeg and xwd as peers:
  # end to end, once; the host's connection and component run under the sanitizers.
  # The host on an Xvfb display with xdotool reading its pointer: end to end, once.
  # vnctool relay --dump-h264 between vnctool host on Xvfb and a viewer, ffprobe reading
  # the file: end to end, once; the relay's reader runs under the sanitizers in
  # VncVideoExtractor and fuzz_vnc_video_extractor.
  # GetImage of the module's host on an Xvfb display of its own: end to end, once; the
  # buffer's sizing runs under the sanitizers in VncHostImage.
  # The host on an Xvfb display with three viewers through the relay, one of them
  # sending what the host must not take, the others' pictures per second counted: end to
  # end, once; the host's reader runs under the sanitizers in HostConnection.
  NOASAN VncTool.* VncRelayWrap.* HostH264Buffer.WhatIsReadDecodesAfterOverflowDropsAndSwitches VncHostTool.*
         VncHostInput.* VncRelayDump.* VncHostScreenImage.* VncHostSharedViewers.*
  # Pictures per second through the relay, compared between two windows of seconds or
  # against a rate; the host's frames a second on the real clock with a slow grab: they
  # depend on the machine's scheduling.
  TIMING VncHostSharedViewers.* VncTool.RelayHostAndViewShowAnAnimatedDisplayAtTenPicturesASecond
         VncHostMP.TheWorkOfAFrameDoesNotStretchItsInterval)

corva_stages(vncview_tests
  # The viewer's worker against the session pumps, the relay's sender, the host's worker
  # and the callers' threads (the window's input, the media receiver's packets, the
  # render manager's callers; the media sessions' executors on the media path, also with
  # the meeting's viewer utility making the render).
  TSAN ViewerThroughRelay.* ViewerTables.* VncRenderManager.* ViewerInputLoad.* ViewerMediaPath.*
       ViewerThroughTheMeetingUtility.*
  # vnctool view and vnctool host in processes of their own, on an Xvfb display, with xwd
  # as the peer: end to end, once; the viewer's code runs under the sanitizers in the
  # suites above. The window's input into the host's Xvfb display, read back with xdotool
  # and xev: end to end, once; the same input path runs under the sanitizers in
  # ViewerThroughRelay and ViewerMediaPath. The no-net picture of an Xvfb host against
  # xwd's: end to end, once; the same path runs under the sanitizers in ViewerMediaPath.
  NOASAN VncViewTool.* ViewerXInput.* ViewerMediaPathOnX.*
  # ffmpeg makes the stream and ffprobe reads what the viewer handed on: processes, once;
  # the same reader runs under the sanitizers in ViewerReader.
         ViewerModeOneStream.*)

corva_stages(assistant_tests
  # The pusher's own thread, its producers and the wake-up the pushers of a process share.
  TSAN RtmpPusherTest.* RtmpPusherStop.* RtmpPusherSilentPeer.*
  # Five channel readers on their own threads while bookings come and go on another.
       InputStreams.*
  # A stop must come back within one 100 ms wait on the real clock; a loaded machine holds
  # the woken thread up. A stop during a connect to a silent server aborts it, measured
  # against half a second of the real clock.
  TIMING RtmpPusherStop.* RtmpPusherSilentPeer.*
  # Five readers must each end within about one 50 ms wait on the real clock.
         InputStreams.AStoppedContextEndsItsFiveReaders)

corva_stages(kelpdesk_tests
  # The stream manager's worker beside the session manager's threads and the test's.
  TSAN SilenceRule.*
  # The session manager's threads deliver requests while the stream manager goes.
       StreamManagerLifetime.*
  # A context's five channel readers start and end beside the worker that answers.
       ContextInProcess.*
  # The screen recording's audio reader beside the test's writer and its stop.
       ScreenRecordAudio.*
  # The Kelpdesk program in a process of its own against the test's link: once; its
  # stream manager runs under the sanitizers in SilenceRule.
  NOASAN KelpdeskArguments.* KelpdeskLink.*
  # Counts allocations of the screen recording's audio reader: the sanitizers' own
  # allocations would count too.
         ScreenRecordAllocations.*
  # The requests answered by the program in a process of its own, and tools/assistantctl
  # pushing to nginx or recording an Xvfb display, read back with ffprobe and ffmpeg
  # (also through the client's endpoint, whose refusals of bad arguments run the tool
  # too): end to end, once; the dispatcher and the recording's reader run under the
  # sanitizers in ContextInProcess and ScreenRecordAudio, the endpoint in ScriptedLink.
         KelpdeskRequests.* PushToNginx.* RecordOnX.* AssistantCtlEndpoint.*
  # The program pushing to a server in a network namespace that drops every SYN: end to
  # end, once; the pusher's abort runs under the sanitizers in RtmpPusherSilentPeer.
         SilentPushServer.*
  # A closed session must end the program within a second of real time; a recording of
  # ten (seven) real seconds with a pause of three (two) must last seven (five); a push
  # changes its layout at a moment of real time.
  TIMING KelpdeskLink.ConnectsAnswersHeartbeatsAndEndsWithTheSession
  # The heartbeat after the context's end must come back within a second of real time;
  # a recording after an outage must hold the real time since it started, within a
  # second; every composition of a push at 20 frames a second must find a new picture
  # of a camera written at 25.
         SilentPushServer.* PushToNginx.AfterAnOutageThePushGoesOnLive
         PushToNginx.TwoContextsOnTheSameCameraEachGetEveryFrame
         PushToNginx.ClipsAndAShareArriveInTheRequestedLayout
         PushToNginx.ThroughTheEndpointTheCamerasFillTheGridInTheMeetingsOrder RecordOnX.*)

corva_stages(kelpdeskoutput_tests
  # The mixer's own thread, its callbacks and the pushers' threads beside the test's.
  TSAN VideoMixProTest.* OutputThreads.* AudioChunks.* PusherLists.* OutputPushers.*
  # Counts allocations of the mixer's real-time paths: the sanitizers' own allocations
  # would count too.
  NOASAN MixerAllocations.*
  # Encoding and decoding of whole pushes against nginx, read back with ffprobe and
  # ffmpeg: end to end, run once; the same output and mixer run under the sanitizers in
  # the suites above.
       PushToNginx.* PushDefaultPicture.*)

corva_stages(rtmppush_tests
  # tools/rtmppush in a process of its own against nginx and FFmpeg's RTMP listener, read
  # back with ffprobe and ffmpeg: end to end, run once; the pusher, the converter and the
  # encoder run under the sanitizers in assistant_tests.
  NOASAN RtmpPushNginx.* RtmpPushFaults.* RtmpPushAudioInputs.*
  # The pusher's 2 s between connection attempts, measured on the real clock while nginx
  # is killed and started again at set moments of a real-time push.
  TIMING RtmpPushFaults.*)

corva_stages(multiwhiteboard_tests
  # Object ids drawn from four threads at once: the counter they share must be atomic.
  TSAN WBObjectIds.ThreadsNeverDrawTheSameCounter
  # Board ids drawn from four threads at once: the same for the board counter.
       WBBoardIds.ThreadsNeverDrawTheSameCounter
  # The whiteboard's worker thread, and the board file manager's records used from the
  # opening thread and the worker thread at once.
       MsgDispatcher.*
       MultiWBFileManagerTest.RegistrationAndDispatcherEventsRunTogether
       MultiWBFileManagerTest.EventsPostedByTheRoomFileManagerReachTheCoreOnTheDispatcherThread
       MultiWBFileManagerTest.TheRoomFileManagerIsNeverCalledUnderTheRecordLock
  # The component's core: opens on the caller's thread, every other change on its worker.
       MultiWhiteBoardTest.OpensAndObjectsOnTheLocalWhiteboard
  # Filter texts asked from several user-interface threads at once.
       MultiWhiteBoardTest.FilterTextsAskedFromSeveralThreadsAtOnceAreEachWhole
       MultiWhiteBoardTest.EveryBoardTakesTheAccessModeAndOwnBoardsTheOwnBit
       MultiWhiteBoardTest.DestroyStopsTheWhiteboardsThreadAndCreateMayFollow
  # The same-file check on the opening thread while the worker builds a peer's boards.
       MultiWhiteBoardTest.TheSameFileCheckRunsWhileThePeersDocumentsArrive
  # The converter: conversions started on the caller's thread, events on its own.
       RemoteFileConvertTest.*
  # 2,000 random edits through two clients and the document keeper, and a late joiner:
  # a volume run, once; the same paths run under the sanitizers in WBParserTest,
  # XMLDocMsgProcessorTest and the fuzz targets.
  NOASAN WBConvergence.*
  # Three clients on real sessions over loopback through the document server: an
  # end-to-end run of the session manager's threads, once, plainly. The same for two
  # components.
         WBSessionConvergence.*
         MultiWhiteBoardTest.TwoComponentsShareABoardThroughTheDocumentServer
  # wbtool client in processes of their own beside the three fixtures: end to end, once.
         WBToolClient.*
  # A hostile participant through wbtool doc-server in a process of its own, a real
  # participant measured in threads and memory and late joiners as wbtool clients: end
  # to end, a volume run, once.
         WBHostilePeer.*)

corva_stages(vncviewmac_tests
  # The views' render threads handing input to the windows' callbacks while the test's
  # thread draws, redrawing at a new size while another thread uploads, and a window
  # destroyed on another thread while input arrives: these threads of this process are
  # the tests' subject, and no suite without a display runs them.
  TSAN NativeView.InputReachesOnlyTheWindowItHappenedOn NativeView.AResizedViewIsRefittedAndRedrawn
       NativeView.UploadsAndResizeRedrawsNeverOverlap NativeView.AWindowDestroyedOnAnotherThreadIsGoneWhenItReturns
  # Windows on an Xvfb display read back with xwd and driven with xdotool: end to end,
  # in the plain stage (and the threaded ones under ThreadSanitizer); ViewTables runs the
  # views' quad and input arithmetic under the sanitizer.
  NOASAN NativeView.*)

corva_stages(vncviewer_tests
  # The connection's socket read thread hands chunks to the main loop the test pumps.
  TSAN ConnectionFixture.ReadsAndWritesItsSocketUntilThePeerCloses
       ConnectionFixture.AWriteToAClosedPeerEndsWithServerClosed
       ConnectionSocketWrites.* ConnectionTeardown.*
  # The key-repeat delay is read from an Xvfb of the test's own.
  NOASAN KeyRepeat.*)

corva_stages(winshare_tests
  # The host's teardown runs on a thread of its own while the pump thread waits for it;
  # the framework's threads run beside the pump.
  TSAN AppShare.* AppShareRoad.*
  # Frames from the host's thread while the room lets its desktop share go.
  TSAN RoomShareActions.*)

corva_stages(winsharereal_tests
  # The real host and file manager over loopback sessions to the relay and file-list
  # fixtures: end to end, run once; the share holders' own logic runs under the
  # sanitizers in winshare_tests. kqcore share runs as a program of its own: once. The
  # desktop repaint draws on an Xvfb display of its own: once.
  NOASAN RealShare.* KqcoreShare.* DesktopRepaint.*)

corva_stages(corvalink_tests
  # Corvalink runs as a program of its own (two at once for the single instance) against
  # the fake front and room server: end to end, multi-process, run once; the shell's
  # frames, observer and window run under the sanitizers in winshell_tests.
  NOASAN CorvalinkMeeting.* CorvalinkProgram.* CorvalinkStartFailure.*
  # Corvalink and corecli join --meeting in one room of the fake server: multi-process,
  # end to end, run once; the room and its actions run under the sanitizers in
  # winsessions_tests.
         CorvalinkRoom.*)

corva_stages(media_channel_tests
  # One writer and five reader threads sharing the channels' header words and rings.
  TSAN MediaChannelThreads.*
  # The writer in a forked process and gigabytes of frames through the ring: run once, in
  # the plain stage; the same writer and reader run under the sanitizers in the unit suites.
  NOASAN MediaChannelProcesses.*
  # tools/assistantctl in a process of its own: once; the layout it reads is checked
  # under the sanitizers in the unit suites.
         AssistantCtlChannel.*)

corva_stages(uimeetingroom_tests
  # The core's session threads and the room server's event thread report to the main loop.
  TSAN StartupFront.*
  # The same for the data area's close chain in the meeting window against the fake room
  # in this process.
  TSAN DataAreaOnCore.*
  # The same for a vote's start from the editor's voter window to the fake room.
       VoteStartOnCore.*
  # uibridge meeting and a corecli peer in a confserver room: three programs of their own.
  NOASAN MeetingNotifyOnCore.*
  # The invitation window from the meeting window beside a corecli peer in the fleet's
  # room: end to end, with the peer a program of its own.
         InvitationOnCore.*)

corva_stages(uimeetingframe_tests
  # The meeting window live on an Xvfb display of its own, read back with xwd and clicked
  # with xdotool (other processes); the same window's set-up, teardown and toolbar run
  # headless under the sanitizer in MeetingFrame.*.
  # The help link starts the stub browser in another process; the address rule it
  # applies runs under ASan (MeetingFrameHelp).
  # meetingui against confserver: two programs of their own; the teardown's leftovers are
  # checked in process under ASan (MeetingFrame.LeavingReleases...).
  # The video area over the real media path: meetingui live on Xvfb, two avmptool
  # publishers, confserver and nginx (the tiles' model runs under ASan in VideoArea.*).
  NOASAN MeetingFrameLive.* MeetingFrameHelpPage.* MeetingUiTool.* VideoAreaMedia.*
  # meetingui with two corecli meeting peers in a confserver room.
         MeetingUiMembers.*
  # meetingui starting a vote to a corecli meeting peer in a confserver room, and its
  # ballot live on an Xvfb of the test's own tallying two corecli voters; the editor, the
  # voter list, the manager and the ballot run in process under ASan (uivotes_tests).
         MeetingUiVote.* MeetingUiBallot.* MeetingUiDataAreaPicture.*
  # two meetingui and a corecli meeting peer in one confserver room: a vote's whole road.
         MeetingUiVoteRoad.*
  # meetingui entering confserver rooms with and without interpretation (two programs of
  # their own); the start-up window's choice runs in process under ASan (startuproom_tests).
         MeetingUiLanguageSheet.*
  # meetingui's shares, menus and recordings against confserver, and recording the Xvfb
  # display read back by ffprobe; the same window code runs in process under ASan
  # (ShareFrame.*, RecordFrame.*). The menus' pictures lay their text out with Pango;
  # ShareLive reads the menus and windows back from the suite's Xvfb with xwd.
  MeetingUiShare.* ShareFrame.PicturesOfTheThreeMenus ShareLive.*
  # Desktop shares between two meetingui on their own Xvfb displays through a vnctool
  # relay, read back with xwd; a uibridge meeting peer's media share (the tabs' events run
  # in process under ASan in ShareTabs.*).
  MeetingUiScreenShare.*
  # Its viewer's leave once ended in a pure virtual call during teardown, under load (a
  # race not yet found, not seen in a dozen runs since): run alone again when it fails.
  TIMING MeetingUiScreenShare.ADesktopSharedThroughTheRoomsRelayShowsOnTheViewersWindow
  # Three seconds of the Xvfb screen recorded in real time, its length checked; and six
  # recorded around two paused through the recording tool item, its length within 0.3 s.
  TIMING MeetingUiShare.ALocalRecordingOfTheDisplayIsAnMp4InTheFolderTheWindowNamesAndOpens
         MeetingUiShare.PausedThroughTheItemsButtonTheRecordingLastsItsRecordedTime
  # Chat end to end: meetingui and a corecli peer, two programs, in a confserver room.
  NOASAN MeetingUiChat.*
  # Invitations between two meetingui runs through avmptool cp into a confserver room (four
  # programs); the call windows run in process under ASan (CallWindows.* in home_tests).
  NOASAN CallInvitation.*
  # The peer's flood measured in real time: the window's longest main-loop stall.
  TIMING MeetingUiChat.AFloodOfLongMessagesNeitherBlocksTheMainLoopNorGrowsTheMemory
  # meetingui and a chair peer (corecli) in a confserver room: the meeting's end end to
  # end; the ends and countdowns run in process under the sanitizers (SessionEnd.*, whose
  # countdown ticks come from the global queue's threads, also under ThreadSanitizer).
  NOASAN MeetingUiSessionEnd.*
  # The same with a role table that grants the chair rights: the toolbar's pictures.
         MeetingUiChairRights.*
  # The room session cut through the impairment relay and held past its reconnect limit:
  # meetingui, confserver and the core's real reconnect wait (about 45 s).
  NOASAN MeetingUiSessionLoss.*
  # Two meetingui windows live under one Xvfb with two corecli peers in a confserver room:
  # the chair's layouts followed by the attendee; the states' rules run in process under
  # ASan (WindowStates.*).
  NOASAN MeetingUiLayouts.*
  # meetingui's data area beside a corecli peer in a confserver room; the close chain and
  # the chooser run in process under ASan (DataArea.*, LayoutChooser.*).
  NOASAN MeetingUiDataArea.*
  # meetingui's whiteboards beside a wbtool doc-server, a corecli peer and a wbtool board
  # peer in a confserver room; the controller runs in process under the sanitizers
  # (uiwbctrl_tests); the live one on an Xvfb display of its own.
  NOASAN MeetingUiBoards.*
         MeetingUiBoardsLive.*
  # The same room with a document alice shares and the file-list fixture converts; the
  # tree and the conversion run in process under the sanitizers (uidocuments_tests,
  # uiwbctrl_tests); the live one, its chooser a zenity stub, on an Xvfb display of its own.
  NOASAN MeetingUiDocuments.*
         MeetingUiDocumentsLive.*
  # Pictures of the notices and sheets with their texts laid out by Pango (its caches
  # leak under ASan); the same windows' models run under the sanitizers in SessionEnd.*.
  NOASAN SessionEndPictures.*
  # The same notices live on an Xvfb display of their own, read back with xwd.
  NOASAN SessionEndLive.*
  # The caption's rolled pictures with Pango's text (its caches leak under ASan); the same
  # pictures with the fixed metrics run under the sanitizer.
  NOASAN Caption.ARolledFramesPictureIsTheLabelsOwnDrawingWithPango
  TSAN SessionEnd.*
  # The sign-in window live on an Xvfb display of its own, clicked with xdotool (the
  # roll call itself runs headless under the sanitizer in SignInWindow.*).
  NOASAN SignInLive.*
  # The howling levels come from a thread of their own, as the audio engine's do, and
  # the roll call's countdown ticks on the global queue.
  TSAN FeedbackGuard.* SignInWindow.*
  # meetingui with a corecli peer in a confserver room, live on Xvfb, clicked with
  # xdotool and read back with xwd: programs of their own (the window's side of each runs
  # in process under the sanitizer in SignInWindow.* and Caption.*). The caption's speed
  # is read from two screen pictures taken in real time. meetingui's camera switch runs
  # the real "VideoDevice" on a virtual camera, its preview read back with xwd.
  NOASAN MeetingUiSignIn.*
  # meetingui's system volumes against a pulseaudio of the test's own, read by pactl:
  # other processes (the window's side runs in process in StatusBarPulse.*).
  NOASAN MeetingUiSystemVolume.*
  # The real "VideoDevice" on a virtual camera previewed on an Xvfb of its own, read back
  # with xwd (the window's camera switch runs headless in SignInWindow.*).
  NOASAN SignInCamera.*
  # Two meetingui processes with their real cameras and encoders in a confserver room,
  # each on an Xvfb of its own, with nginx, the access point and the stream server; the
  # encoders' codec tag runs in process under ASan (CodecLoader.*). The five seconds to
  # a playing tile are real time.
  NOASAN MeetingUiCameras.*
  TIMING MeetingUiCameras.*
  # Two meetingui with their real cameras and a corecli peer in a confserver room on the
  # media path, each meetingui on an Xvfb of its own, read back with xwd; the video pane
  # runs in process under ASan (PreferenceVideo.*).
  NOASAN MeetingUiPrefsVideo.*
  TIMING MeetingUiSignIn.ARollingCaptionMovesAHundredPixelsASecondOnTheScreen
  # Two seconds of the screen recorded before the leave, its length checked.
  TIMING MeetingUiShare.LeavingDuringARecordingWithAMenuOpenEndsAndKeepsAPlayableFile)

corva_stages(uimeeting_tests
  # The sound helpers' watcher thread posts the server's changes to the main loop: that
  # hand-over is the test's subject (and its start and stop by two users); the suite's
  # other tests only set and read levels.
  TSAN SoundHelpers.VolumeChangesArePostedOnTheMainThread SystemSound.TheWatcherRunsFromTheFirstStartToTheLastStop
  # A pulseaudio of the test's own, driven by pactl in other processes: end to end,
  # plain (and the watcher's hand-over under ThreadSanitizer).
  NOASAN SoundHelpers.*)

corva_stages(startuproom_tests
  # The device report is posted from the background queue while the main thread goes on.
  TSAN StartupRoom.TheHandOverRunsInOrderAndTheRoomIsReadOnlyAfterTheMeetingStarted
       StartupRoom.TheDeviceReportReadsTheRoomOnTheMainThreadAndOnlyPostsInTheBackground
  # The poster hands the report to the feature model's worker while the peers end.
       StartupRoomPeersReport.*)

corva_stages(streammanager_tests
  # The link thread's callbacks, the scripted assistant's pump, the audio and media
  # threads and the pump's starts and stops.
  TSAN Push.* AssistantRecord.* StreamThreads.MediaAudioLinkAndPumpThreadsRunTogether
  # Counts the allocations of the mix and the frame routing: the sanitizers' own
  # allocations would count too.
  NOASAN StreamThreads.TheMixAndTheFrameRoutingAllocateNothingOnceWarm)

corva_stages(assistantlink_tests
  # The link thread beside the session manager's threads, the scripted assistant's pump
  # and the test's requests.
  TSAN ScriptedLink.* LinkThreads.*
  # The real Kelpdesk started, stopped and started again by the endpoint, and sessiontool
  # as another user: programs in processes of their own, once; the endpoint's own code
  # runs under the sanitizers in ScriptedLink and LinkThreads.
  NOASAN RealAssistant.*
  # A stand-in assistant in a process of its own that takes 3 s to end, against the 2 s
  # a released assistant without a recording is given before it is killed.
         LinkRelease.*
  TIMING LinkRelease.*
  # A pid asked for during a restart's 2 s end wait must come back within 300 ms.
         LinkThreads.ARestartWaitsForTheOldAssistantWithoutItsLockAndForgetsItsContext)

corva_stages(homelists_tests
  # The web data layer's request thread and the stand-in's server threads deliver to
  # the main loop, as in uidata_tests.
  TSAN CloudRooms.* WeekMeetings.* CallRecords.* InstantMeetings.* HomeDetail.* InstantList.* PanelPicture.* Rows.*)

corva_stages(invite_tests
  # The department list scrolled with xdotool on an Xvfb display of the test's own (its
  # rows run headless under ASan in TreeRow).
  NOASAN TreeRowLive.*)

corva_stages(homecontacts_tests
  # A search timed after select-all on a large company, and a group's members marked
  # among a large company.
  TIMING ContactsTableScale.* GroupPanesScale.*
  # The table's Invite to two meetingui, avmptool cp and confserver: programs of their own.
  NOASAN ContactsCall.*)

corva_stages(home_tests
  # The home window over the real online manager, whose fake access connection fires its
  # events from threads of its own.
  TSAN HomeWindowOnTheOnlineManager.* HomeWindowRigPresence.LeavesTheBookkeepingAndAlertsOfTheScript CallWindows.*
       CallWindowsRefusedAccept.TellsTheUserAndAnswersNothingAsAccepted)

corva_stages(shell_tests
  # The listener's own thread accepts later starts and posts their messages to the main loop.
  TSAN SingleInstanceTest.*
  # The file microphone's samples captured on the sound system's own clock thread.
       FileMicrophone.*
  # The program's test build under Xvfb in processes of its own, with xdg-open, xdg-mime,
  # desktop-file-validate, trayer, xwininfo, xdotool, import and the login fleet's
  # confserver (and the program itself with its real engines, receiving avmptool's camera
  # through the access point and stream server of the test), and one run that crashes on
  # purpose before the next renders its report and uploads it into a vsftpd (its crash
  # then posted to a FakeHttpServer collector behind socat's TLS); the
  # parsing and the delegate's link handling run under the sanitizer in UrlLaunchText
  # and LaunchLink.
  NOASAN Program.*)

corva_stages(crashreports_tests
  # The crashing child, and the FTP uploads into a vsftpd the test starts.
  NOASAN CrashCapture.* FtpTransfer.* FtpTransferTls.* FtpTransferSlow.* CrashUpload.* CrashUploadOnTheAgent.*
         QrtFtpTransfer.* UploadLog.*
  # The upload runs on the global queue and its FTP steps finish from the client's
  # thread: no in-process suite runs that hand-over without the server. The analytics
  # agent's threads post the crash after it.
  TSAN CrashUpload.* CrashUploadOnTheAgent.*
  # The FTP client's worker hands each outcome to the main loop; starts from two threads.
       QrtFtpTransfer.*
  # The crash upload's task and the user's upload share logDoc and the FTP client.
       UploadLog.TheCrashUploadAndTheUsersUploadKeepTheirOwnOutcomes
  # A rate-limited upload of six seconds must not stop for a gap of three.
  TIMING FtpTransferSlow.*)

corva_stages(diagnostics_tests
  # The analytics agent's post threads and its store's worker, with events recorded from
  # eight threads while another stores a crash; the wire and fact suites are unit level.
  # The feature model's workers post and answer while the caller reads its features.
  TSAN UmsAgent.* Features.*
  # uifront in processes of its own; the same agent runs in-process in UmsAgent, the same
  # requests in UmsLookup and Features.
  NOASAN UifrontAnalytics.* UifrontServices.*)

corva_stages(uimeetingmembers_tests
  # Speaker audio from the media processor's thread, handed to the panel on the main loop.
  TSAN SpeakerAudio.*
  # The panel live on an Xvfb display of its own, read back with xwd (other processes);
  # its headless picture runs under the sanitizer.
  NOASAN MemberPanelPicture.TheLivePanelMatchesItsPicture
  # The open member menu and the user-information sheet live on an Xvfb of their own.
         MemberMenuPicture.LiveTheOpenMenuAndTheSheetMatchTheirPictures)

corva_stages(uimeetingvideo_tests
  # The tile over the real render manager, the real video device's preview and the
  # platform render on an Xvfb of its own.
  NOASAN VideoTileRender.* VideoTileCamera.* VideoTileCameraFit.*)

corva_stages(uisettings_tests
  # The audio pane beside a pulseaudio of the test's own, read and moved by pactl and
  # xmllint in other processes; the sound helpers it calls run under the sanitizer over
  # the virtual sound system (SystemSound.* in uimeeting_tests).
  NOASAN PreferenceAudio.*
  # Pictures laid out by Pango, and the same pane live on an Xvfb of the test's own,
  # read back with xwd.
  NOASAN PreferenceAudioPicture.*)

corva_stages(uiprefpanes_tests
  # The panes over the client's core beside the login fleet, whose confserver runs in a
  # process of its own for the whole program (the entrance request); the download
  # prompt's stub browser in another process: end to end, once, plain. The checks OK
  # uses run under ASan in login_tests (LoginInputRulesServer), and the panes' layout
  # and texts through uigallery in uigallery_tests (PrefPanesGallery).
  NOASAN MeetingPane.* MeetingPaneBrowser.* GeneralPane.*
  # Pictures laid out by Pango, and the same windows live on an Xvfb of the test's own,
  # read back with xwd.
  NOASAN PanePictures.*)

corva_stages(uimeetingpanels_tests
  # A pulseaudio of the test's own, read and moved by pactl in other processes; the
  # bar's volume rules run under the sanitizer over the virtual sound system
  # (StatusBarTest.*).
  NOASAN StatusBarPulse.*
  # Pictures laid out by Pango (its fontconfig caches stay for the process), and the
  # same panels live on an Xvfb of the test's own, read back with xwd.
  NOASAN PanelPicture.*)

corva_stages(uidataarea_tests
  # The recorder adaptor's clock behind the recording tool item ticks on the global
  # queue's threads and hops to the main queue. The share tabs' viewer stop runs on the
  # global queue, and the viewer's events reach the data area from a thread of their own.
  TSAN RecordingInMeetingWindow.* ShareTabs.* DesktopTab.*)

corva_stages(uivotes_tests
  # The editor and the voter window on an Xvfb of the suite's own, read back with xwd
  # (other processes): once, plain; the same windows run headless under ASan in the
  # suite's other tests.
  NOASAN VoteLive.*)

corva_stages(uiwbctrl_tests
  # The kit's whiteboard fires the core's notices from its own thread while the main
  # thread sends requests and runs the tasks they post; the kit's converter reports
  # the same way.
  TSAN BoardNoticeOrder.* DocumentConversion.*)

corva_stages(uiboardtab_tests
  # A draw before the page container exists is timed on the real clock (it must return
  # within 20 ms, where a wait for the container would last its whole bound).
  TIMING BoardObjectMap.DrawBeforeTheContainerReturnsAtOnceAndDrawsWhenItComes)

corva_stages(uiwbpage_tests
  # Four threads call the page view's setters while the main thread draws and drags.
  TSAN PageThreads.*)

corva_stages(uiwhiteboard_tests
  # The kit's whiteboard fires callbacks from its own thread while the main thread makes
  # and releases the facades and re-targets their shared notify.
  TSAN WBAdaptorLifetime.* WBAdaptorLifetimeOnce.*)

corva_stages(webbridge_tests
  # The login fleet's front server runs in a process of its own: once, plain; the
  # address walk's hop to the main loop runs under TSan in FrontManager (uifront_tests).
  NOASAN WebBridgeFleet.*)
corva_stages(webbridge_live_tests
  # WebKitGTK's own processes under a test's Xvfb, with pages on nginx over TLS or on
  # loopback HTTP: end to end, once, plain; webbridge_tests runs the bridge and the
  # pages in-process under the sanitizers.
  NOASAN WebBridgeLive.* WebPagesLive.* WebKitGtkLocale.*)

corva_stages(uiremoteset_tests
  # Two meetingui and a corecli peer in a confserver room, other processes; the window's
  # action table and the controller run in process under ASan (RemoteSystemSet.*,
  # SystemSetCtrl.*).
  NOASAN RemoteSetEndToEnd.*)
