# app links high, which reaches itself through mid and low; leaf links nothing.
set(E3_GRAPH app high mid low leaf)
set(E3_DIRECT_app high)
set(E3_DIRECT_high leaf mid)
set(E3_DIRECT_mid low)
set(E3_DIRECT_low leaf high)
set(E3_DIRECT_leaf )
