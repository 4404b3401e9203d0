// tests/renderer/frame_test.cpp
