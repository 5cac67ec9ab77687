ardour {
	["type"]    = "dsp",
	name        = "Position Noise",
	category    = "Utility",
	license     = "MIT",
	author      = "Tessaril",
	description = [[Noise computed from the transport position, so that every export of a range gets the same input.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_run (ins, outs, n_samples)
	local pos = Session:transport_sample ()
	local rolling = Session:transport_rolling ()
	for c = 1, #outs do
		local a = outs[c]:array ()
		for i = 1, n_samples do
			if rolling then
				local k = (pos + i - 1) * 2 + c
				local h = (k * 1103515245 + 12345) % 2147483648
				h = (h * 1103515245 + 12345) % 2147483648
				a[i] = (h / 2147483648 - 0.5) * 0.25
			else
				a[i] = 0
			end
		end
	end
end
