// tests/renderer/shadow_test.cpp
